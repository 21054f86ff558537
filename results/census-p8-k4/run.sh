#!/bin/sh
# Part(8), k = 4 by orbits, in this folder: the census with its orbit counts
# and strata, and one catalogue that lists the generating non-antichains and
# the first orbit of each sublattice size. Resumes from the journal if one is
# here (EQUSPAN_BIN names another folder of built programs). When the census
# is done, the catalogue is split in two.
set -euC
here=$(cd "$(dirname "$0")" && pwd)
"$here/../census-run.sh" 8 4 "$here" --catalogue=p8_k4_catalogue.tsv \
    --where generating non-antichain or first-of-size
cd "$here"
# The two catalogues: every generating non-antichain orbit, and the first
# orbit of each sublattice size (the first line of each size in the file).
awk -F'\t' 'NR == 1 || ($3 == 4140 && $6 == "no")' p8_k4_catalogue.tsv > p8_k4_generating_non_antichains.tsv
awk -F'\t' 'NR == 1 || !seen[$3]++' p8_k4_catalogue.tsv > p8_k4_one_per_size.tsv
