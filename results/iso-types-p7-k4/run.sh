#!/bin/sh
# Part(7), k = 4: the isomorphism types of the sublattices the 4-sets
# generate, in this folder (the report to report.txt, the summary to
# p7_k4_iso.json, 57 MB and not committed; neither is ever overwritten:
# move them aside first). A stopped run goes on with ./run.sh --resume: the
# journal p7_k4_iso.json.journal (about 46 MB) and p7.txt are kept until
# the run ends.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=${EQUSPAN_BIN:-$here/../../build/bin}
cd "$here"
[ ! -s report.txt ] || { echo "report.txt exists: move it aside first" >&2; exit 1; }
[ -f p7.txt ] || "$bin/partgen" 7 p7.txt >/dev/null
"$bin/kspan-census" p7.txt 4 --iso-types --threads=2 --summary=p7_k4_iso.json "$@" > report.txt
rm -f p7.txt p7_k4_iso.json.journal
