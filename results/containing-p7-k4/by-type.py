#!/usr/bin/python3
"""The generating 4-sets of Equ(7) that contain a partition, by its block type,
from the catalogue of every generating orbit (results/census-p7-k4): an orbit O
whose representative holds m partitions of type T holds, for each partition P
of type T, |O| * m / |orbit of P| sets containing P (both count the pairs of a
set of O and a member of type T)."""
import lzma
import math
import sys
from collections import Counter, defaultdict

N7, G7 = 877, 388103730


def block_type(text):
    # Singletons may be left out of the block notation.
    blocks = text.split("|")
    sizes = [len(b) for b in blocks]
    sizes += [1] * (7 - sum(sizes))
    return tuple(sorted(sizes, reverse=True))


def orbit_size(t):
    size = math.factorial(7)
    for s in t:
        size //= math.factorial(s)
    for m in Counter(t).values():
        size //= math.factorial(m)
    return size


catalogue = sys.argv[1] if len(sys.argv) > 1 else "../census-p7-k4/p7_k4_generating.tsv.xz"
pairs = defaultdict(int)   # type -> sum over orbits of |O| * m
orbits = defaultdict(int)  # type -> generating orbits holding a partition of the type
total = 0
with lzma.open(catalogue, "rt") as f:
    next(f)
    for line in f:
        members, partitions, size, orbit, *_ = line.rstrip("\n").split("\t")
        assert int(size) == N7
        total += int(orbit)
        types = Counter(block_type(p) for p in partitions.split(" "))
        for t, m in types.items():
            pairs[t] += int(orbit) * m
            orbits[t] += 1
assert total == G7, total
assert sum(pairs.values()) == 4 * G7
print("| block type of P | partitions of the type | generating 4-sets containing P | share of g | generating orbits holding one |")
print("|---|---:|---:|---:|---:|")
for t in sorted(pairs, key=lambda t: (-len(t), t)):
    size = orbit_size(t)
    assert pairs[t] % size == 0
    count = pairs[t] // size
    print(f"| {'-'.join(map(str, t))} | {size:,} | {count:,} | {100 * count / G7:.4f} % | {orbits[t]:,} |")
print(f"\nsum over all {sum(orbit_size(t) for t in pairs):,} partitions met of the counts: {sum(pairs.values()):,} = 4 g")
