#!/bin/sh
# census-run.sh N K FOLDER [OPTION...]: starts or resumes the Part(N), k = K
# census in FOLDER from its journal; the options go to kspan-census as they
# are (a catalogue, say). Builds the programs first if needed (EQUSPAN_BIN
# names another folder of built programs, used as it is); writes pN.txt with
# partgen (the journal holds a hash of the list's bytes, so a different list
# is refused). Progress goes to progress.log, the report to report.txt;
# pN_kK.json is the summary written when the last unit is done.
set -eu
[ $# -ge 3 ] || { echo "usage: census-run.sh N K FOLDER [OPTION...]" >&2; exit 2; }
n=$1 k=$2
here=$(cd "$3" && pwd)
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${EQUSPAN_BIN:-}" ]; then
  bin=$EQUSPAN_BIN
else
  bin="$root/build/bin"
  if [ ! -x "$bin/kspan-census" ] || [ ! -x "$bin/partgen" ]; then
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build" -j --target kspan-census partgen
  fi
fi
cd "$here"
[ -f "p$n.txt" ] || "$bin/partgen" "$n" "p$n.txt"
# A journal or catalogue too large to commit whole is committed
# xz-compressed; unpack it (keeping the .xz) so that --resume finds it.
for f in "p${n}_k$k.json.journal" "$@"; do
  f=${f#--catalogue=}
  if [ ! -f "$f" ] && [ -f "$f.xz" ]; then xz -dk "$f.xz"; fi
done
exec nice -n 10 "$bin/kspan-census" "p$n.txt" "$k" --summary="p${n}_k$k.json" --resume "$@" \
    >> report.txt 2>> progress.log
