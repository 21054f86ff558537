#!/bin/sh
# Part(8), k = 4 by orbits, in this folder: the census with its orbit counts
# and strata, and one catalogue that lists the generating non-antichains and
# the first orbit of each sublattice size. Resumes from the journal if one is
# here (EQUSPAN_BIN names another folder of built programs). When the census
# is done, the catalogue is split in two and compressed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin="${EQUSPAN_BIN:-$root/build/bin}"
cd "$here"
[ -f p8.txt ] || "$bin/partgen" 8 p8.txt
journal=p8_k4.json.journal
if [ ! -f "$journal" ] && [ -f "$journal.xz" ]; then xz -dk "$journal.xz"; fi
if [ ! -f p8_k4_catalogue.tsv ] && [ -f p8_k4_catalogue.tsv.xz ]; then xz -dk p8_k4_catalogue.tsv.xz; fi
nice -n 10 "$bin/kspan-census" p8.txt 4 --summary=p8_k4.json --resume \
    --catalogue=p8_k4_catalogue.tsv --where generating non-antichain or first-of-size \
    >> report.txt 2>> progress.log
# The two catalogues: every generating non-antichain orbit, and the first
# orbit of each sublattice size (the first line of each size in the file).
awk -F'\t' 'NR == 1 || ($3 == 4140 && $6 == "no")' p8_k4_catalogue.tsv > p8_k4_generating_non_antichains.tsv
awk -F'\t' 'NR == 1 || !seen[$3]++' p8_k4_catalogue.tsv > p8_k4_one_per_size.tsv
