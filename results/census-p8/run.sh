#!/bin/sh
# Starts or resumes the Part(8), k = 4 census in this folder from its journal.
# Builds the programs first if needed; writes p8.txt with partgen (the journal
# holds a hash of the list's bytes, so a different list is refused).
# Progress goes to progress.log, the report to report.txt; p8_k4.json is the
# summary written when the last unit is done.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin="$root/build/bin"
if [ ! -x "$bin/kspan-census" ] || [ ! -x "$bin/partgen" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" -j --target kspan-census partgen
fi
cd "$here"
[ -f p8.txt ] || "$bin/partgen" 8 p8.txt
exec nice -n 10 "$bin/kspan-census" p8.txt 4 --summary=p8_k4.json --resume >> report.txt 2>> progress.log
