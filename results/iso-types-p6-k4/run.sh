#!/bin/sh
# Part(6), k = 4: the isomorphism types of the sublattices the 4-sets
# generate, in this folder (the report to report.txt, the summary to
# p6_k4_iso.json, which is never overwritten: move it aside first).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=${EQUSPAN_BIN:-$here/../../build/bin}
cd "$here"
[ -f p6.txt ] || "$bin/partgen" 6 p6.txt >/dev/null
"$bin/kspan-census" p6.txt 4 --iso-types --threads=2 --summary=p6_k4_iso.json > report.txt
rm -f p6.txt p6_k4_iso.json.journal
