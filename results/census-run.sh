#!/bin/sh
# census-run.sh N K: starts or resumes the Part(N), k = K census in
# results/census-pN[-kK]/ (the folder this is called for) from its journal.
# Builds the programs first if needed; writes pN.txt with partgen (the journal
# holds a hash of the list's bytes, so a different list is refused).
# Progress goes to progress.log, the report to report.txt; pN_kK.json is the
# summary written when the last unit is done.
set -eu
[ $# -eq 3 ] || { echo "usage: census-run.sh N K FOLDER" >&2; exit 2; }
n=$1 k=$2
here=$(cd "$3" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin"
if [ ! -x "$bin/kspan-census" ] || [ ! -x "$bin/partgen" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" -j --target kspan-census partgen
fi
cd "$here"
[ -f "p$n.txt" ] || "$bin/partgen" "$n" "p$n.txt"
# A journal too large to commit whole is committed xz-compressed; unpack it
# (keeping the .xz) so that --resume finds it.
journal="p${n}_k$k.json.journal"
if [ ! -f "$journal" ] && [ -f "$journal.xz" ]; then xz -dk "$journal.xz"; fi
exec nice -n 10 "$bin/kspan-census" "p$n.txt" "$k" --summary="p${n}_k$k.json" --resume >> report.txt 2>> progress.log
