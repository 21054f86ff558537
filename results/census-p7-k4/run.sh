#!/bin/sh
# Part(7), k = 4 by orbits, with the catalogue of every generating orbit, in
# this folder; resumes from the journal if one is here. The catalogue is
# committed xz-compressed (p7_k4_generating.tsv.xz).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
"$here/../census-run.sh" 7 4 "$here" --catalogue=p7_k4_generating.tsv --where generating
cd "$here"
xz -9 -k p7_k4_generating.tsv
