#!/bin/sh
# Part(7), k = 4 by orbits, with the catalogue of every generating orbit, in
# this folder; resumes from the journal if one is here. The catalogue is
# committed xz-compressed (p7_k4_generating.tsv.xz).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin="$root/build/bin"
cd "$here"
[ -f p7.txt ] || "$bin/partgen" 7 p7.txt
"$bin/kspan-census" p7.txt 4 --summary=p7_k4.json --catalogue=p7_k4_generating.tsv --where generating \
    --resume > report.txt
xz -9 -k p7_k4_generating.tsv
