"""equspan: the lattice Equ(n) of partitions of {1..n} and the sublattices
that sets of partitions generate, at the speed of the C++ library.

>>> from equspan import Equ, Partition
>>> e = Equ(7)
>>> s = e.span(["12|34|567", "1357|246", "14|25|36|7", "17|23|45|6"])
>>> s.size, s.generates
(877, True)
>>> e[222]
Partition('12|34|567')
>>> Partition([[1, 2], [3, 4]]) & Partition("13|24")
Partition('1|2|3|4')

Partitions are values (Partition): built from block notation ("12|34|567")
or from any iterable of iterables of integers, which takes plain sets and
SageMath's SetPartition without SageMath being a dependency. Equ(n) numbers
its partitions 1..N in the order of the list files. Equ.span gives a
Sublattice (elements, Hasse diagram, drawing in a notebook); Equ.span_sizes
closes many sets from a NumPy array; census() and sample() give the figures
of the census and of random sampling. Errors in the input raise ValueError
(equspan.InputError) with the library's message.
"""

import shutil
import subprocess
from typing import NamedTuple, Tuple

from ._equspan import Equ, Error, InputError, Partition, Sublattice, __version__
from ._equspan import census as _census
from ._equspan import sample as _sample

__all__ = ["Equ", "Partition", "Sublattice", "Orbit", "Error", "InputError", "census", "sample", "__version__"]


class Orbit(NamedTuple):
    """A set's orbit under the renamings of {1..n} (Equ.orbit).

    representative is the least image of the set (of all the sets the
    renamings map it to, the one whose ascending indices come first), size
    the number of sets in the orbit and stabiliser the number of renamings
    that map the set onto itself: size * stabiliser = n!. All sets of one
    orbit generate sublattices of one size.
    """

    representative: Tuple[Partition, ...]
    size: int
    stabiliser: int
    representative_indices: Tuple[int, ...]


def _orbit(self, members):
    """The orbit of the set of members under the renamings of {1..n}: its
    canonical representative, its size and the order of its stabiliser
    (an Orbit). Repeated members count once."""
    indices, size, stabiliser = self._orbit(members)
    return Orbit(tuple(self[i] for i in indices), size, stabiliser, tuple(indices))


def _iter_equ(self):
    for i in range(1, len(self) + 1):
        yield self[i]


Equ.orbit = _orbit
Equ.__iter__ = _iter_equ


# ---------------------------------------------------------------------------
# Drawing the Hasse diagram

# Graphviz lays out a few hundred nodes in a second or two; the Hasse diagram
# of a large sublattice (all 877 partitions of Equ(7)) is a picture of
# nothing, so a notebook shows the text instead.
_SVG_LIMIT = 200


def _dot_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _to_dot(self, labels="partitions"):
    """The Hasse diagram in Graphviz's DOT language: the least element at the
    bottom, an edge for every covering pair, the members drawn in bold boxes.

    labels: "partitions" (block notation), "indices" (list indices) or
    "both". Render it with Graphviz (dot -Tsvg) or graphviz.Source.
    """
    if labels not in ("partitions", "indices", "both"):
        raise ValueError('labels is "partitions", "indices" or "both", not %r' % (labels,))
    equ = self.equ
    members = set(self.member_indices)
    lines = [
        "digraph sublattice {",
        "  rankdir=BT;",
        '  node [shape=plaintext, fontname="Helvetica"];',
        "  edge [dir=none];",
    ]
    for i in self.element_indices:
        text = str(equ[i])
        label = {"partitions": text, "indices": str(i), "both": "%s\\n%d" % (text, i)}[labels]
        style = ", shape=box, style=bold" if i in members else ""
        lines.append("  %d [label=%s%s];" % (i, _dot_text(label), style))
    for lower, upper in self.cover_indices:
        lines.append("  %d -> %d;" % (lower, upper))
    lines.append("}")
    return "\n".join(lines) + "\n"


def _repr_svg(self):
    # Jupyter calls this to draw the sublattice; None falls back to the text.
    if self.size > _SVG_LIMIT or self.size == 0:
        return None
    dot = shutil.which("dot")
    if dot is None:
        return None
    try:
        run = subprocess.run([dot, "-Tsvg"], input=self.to_dot().encode(), capture_output=True, timeout=30, check=True)
    except (OSError, subprocess.SubprocessError):
        return None
    return run.stdout.decode()


def _to_networkx(self):
    """The Hasse diagram as a networkx.DiGraph: the elements (Partition
    objects) as nodes, with attributes "index" and "member", and an edge
    from each element to every element covering it. Needs networkx."""
    try:
        import networkx
    except ImportError as missing:
        raise ImportError("Sublattice.to_networkx needs networkx (Debian: python3-networkx)") from missing
    graph = networkx.DiGraph()
    members = set(self.member_indices)
    for i, p in zip(self.element_indices, self.elements):
        graph.add_node(p, index=i, member=i in members)
    graph.add_edges_from(self.covers)
    return graph


def _iter_sublattice(self):
    return iter(self.elements)


Sublattice.to_dot = _to_dot
Sublattice._repr_svg_ = _repr_svg
Sublattice.to_networkx = _to_networkx
Sublattice.__iter__ = _iter_sublattice


# ---------------------------------------------------------------------------
# Whole computations


def census(n, k, threads=None, progress=None):
    """Exact figures over all k-element sets of partitions of {1..n}
    (n <= 9, k = 2..8), closing one set per orbit under the renamings.

    Returns a dict with the figures and histogram of kspan-census's summary,
    exact counts as Python ints: t (sets), g (generating sets),
    share_percent, S (summed sublattice sizes), mean_size,
    non_antichain_generating, orbits_closed, histogram (a list of
    {"size": c, "sets": count}), units, elapsed_seconds and threads.

    threads defaults to the CPUs this process may use. progress, when given,
    is called as progress(units_done, units) about twice a second and at
    the end. Ctrl-C stops the run (KeyboardInterrupt). Part(6) takes well
    under a second, Part(7) with k = 4 about 20 s on 2 cores; larger ones are
    for kspan-census, which keeps a journal and resumes.
    """
    return _census(n, k, threads, progress)


def sample(n, k, m, seed=None, threads=None):
    """The figures of kspan for m random k-sets of distinct partitions of
    {1..n}: the same draws as kspan's for the same seed.

    Returns a dict: t (sets drawn), g (generating ones), S (summed sizes),
    share {"value", "wilson_95": (low, high)} with the 95 % Wilson score
    interval, mean_size {"value", "standard_error", "standard_deviation"},
    size_histogram {size: count}, and the seed used (random when none is
    given), n, N, k, elapsed_seconds and threads.
    """
    return _sample(n, k, m, seed, threads)
