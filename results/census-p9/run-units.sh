#!/bin/sh
# Times a random sample of Part(9), k = 4 units by orbits (one census method
# per log) and counts the kept extensions of random units, for the estimate
# of the whole census; the unit times go to units-orbits.log, the estimate
# to shapes-orbits.txt. EQUSPAN_BIN names another folder of built programs
# (census-units is built with -DEQUSPAN_BENCH=ON).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin="${EQUSPAN_BIN:-$here/../../build/bin}"
cd "$here"
[ -f p9.txt ] || "$bin/partgen" 9 p9.txt
seed=${1:-5}
echo "# $(date -u +%Y-%m-%d), by orbits, seed $seed" >> units-orbits.log
exec nice -n 5 "$bin/census-units" p9.txt 4 --method=orbits --sample=6 --seed="$seed" --shapes=300 --threads=2 \
    2>> units-orbits.log > shapes-orbits.txt
