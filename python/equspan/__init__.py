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
of the census and of random sampling; orbits() and visit_orbits() hand the
census's orbits of k-sets, filtered in C++, to the caller's own question.
Their results are dicts that also give their tables as pandas DataFrames
(Census.to_pandas, Sample.to_pandas, equspan.tables), and samples taken
in pieces add up: s1 + s2, or merge_samples(s1, s2, ...).
Errors in the input raise ValueError (equspan.InputError) with the library's
message.
"""

import queue
import shutil
import subprocess
import threading
from typing import NamedTuple, Tuple

from ._equspan import Equ, Error, InputError, Partition, Sublattice, __version__
from ._equspan import block_type_text as _block_type_text
from ._equspan import census as _census
from ._equspan import iso_types
from ._equspan import merge_samples as _merge_samples
from ._equspan import sample as _sample
from ._equspan import visit_orbits as _visit_orbits

__all__ = ["Equ", "Partition", "Sublattice", "Orbit", "Error", "InputError", "Census", "Sample", "census", "iso_types",
           "sample", "merge_samples", "orbits", "visit_orbits", "__version__"]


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
    indices = self.element_indices
    elements = self.elements
    graph.add_nodes_from((p, {"index": i, "member": i in members}) for i, p in zip(indices, elements))
    # The edges name the node objects themselves, found by index: a dict
    # lookup then ends at the identity check, where fresh Partition objects
    # (self.covers) would each be compared through the C++ equality.
    node = dict(zip(indices, elements))
    graph.add_edges_from((node[a], node[b]) for a, b in self.cover_indices)
    return graph


def _iter_sublattice(self):
    return iter(self.elements)


Sublattice._repr_svg_ = _repr_svg
Sublattice.to_networkx = _to_networkx
Sublattice.__iter__ = _iter_sublattice


# ---------------------------------------------------------------------------
# Whole computations


def census(n, k, threads=None, progress=None, method="orbits", where=None, rows=None, containing=None):
    """Exact figures over all k-element sets of partitions of {1..n}
    (n <= 9, k = 2..8), closing one set per orbit under the renamings.

    Returns a dict with the figures of kspan-census --summary under its key
    names, exact counts as Python ints: n, N, k, method, exact, t (sets), g
    (generating sets), share {"value", "interval", "interval_method"}, S
    (summed sublattice sizes), mean {"value", "standard_error",
    "standard_deviation"}, histogram (a list of {"size", "sets", "orbits"}),
    non_antichain_generating, orbits_closed, set_orbits (orbits of k-sets),
    generating_orbits, minimal_generating and minimal_generating_orbits
    (k-sets that generate although none of their (k-1)-subsets does, and
    their orbits), strata (a list of {"type", "t", "g", "S",
    "non_antichain", "orbits", "generating_orbits"}, one per block type),
    units; and share_percent, mean_size, elapsed_seconds and threads. By
    method="extensions" the orbit counts are left out. The dict is a Census,
    whose to_pandas() gives the histogram, strata or rows as a DataFrame.

    where (the conditions of kspan-census --where, e.g. ["generating",
    "size>=10", "or", "non-antichain"]) adds "rows": the orbits of k-sets
    that pass, as the catalogue lists them (members ascending, partitions,
    size, orbit_size, stabiliser, antichain, type), a list of dicts, or a
    NumPy record array with rows="numpy" (rows= alone lists every orbit).

    containing (a list of partitions: indices, block notation or Partition
    objects) counts only the k-sets that contain all of them: t is then
    C(N - j, k - j) for j distinct partitions, the orbits are those of the
    renamings that map the set of them onto itself, and "containing" lists
    their indices. By orbits only, and not with where or rows.

    threads defaults to the CPUs this process may use. progress, when given,
    is called as progress(units_done, units) about twice a second and at
    the end; an exception it raises stops the run. Ctrl-C stops the run
    (KeyboardInterrupt). Part(6) takes well under a second, Part(7) with
    k = 4 about 20 s on 2 cores; larger ones are for kspan-census, which
    keeps a journal and resumes.
    """
    figures = _census(n, k, threads, progress, method, where, rows, containing)
    if rows == "numpy":
        figures["rows"] = _record_array(n, k, figures["rows"])
    return Census(figures)


class Census(dict):
    """What census() returns: a dict of the census's figures, whose tables
    come out as pandas DataFrames (see equspan.tables)."""

    def to_pandas(self, table="histogram"):
        """The table "histogram" (size, sets, orbits), "strata" (one row per
        block type) or "rows" (the orbits listed by where= or rows=) as a
        DataFrame, counts exact. Needs pandas."""
        from . import tables

        if table not in ("histogram", "strata", "rows"):
            raise ValueError("table is \"histogram\", \"strata\" or \"rows\", not %r" % (table,))
        return getattr(tables, table)(self)


def _record_array(n, k, columns):
    import numpy

    texts = numpy.array([""] + [str(p) for p in Equ(n)])
    types = {t: _block_type_text(int(t), k) for t in numpy.unique(columns["type"]).tolist()}
    members = columns["members"]
    rows = numpy.recarray(len(members), dtype=[
        ("members", "i4", (k,)), ("partitions", texts.dtype, (k,)), ("size", "i4"), ("orbit_size", "u8"),
        ("stabiliser", "u8"), ("antichain", "?"), ("type", "U%d" % (3 * k))])
    rows["members"] = members
    rows["partitions"] = texts[members]
    for name in ("size", "orbit_size", "stabiliser", "antichain"):
        rows[name] = columns[name]
    rows["type"] = [types[t] for t in columns["type"].tolist()]
    return rows


def visit_orbits(n, k, callback, where=None, threads=None, progress=None):
    """Calls callback(row) for every orbit of k-sets of partitions of {1..n}
    that passes where (kspan-census --where's conditions; every orbit when
    None), in the census's order, which is the same for every thread count.
    A row is a dict as census() lists them: members (ascending indices),
    partitions, size, orbit_size, stabiliser, antichain, type. An exception
    the callback raises stops the run and is raised here."""

    def batch(rows):
        for row in rows:
            callback(row)

    _visit_orbits(n, k, batch, where, threads, progress)


class _Closed(Exception):
    pass


def orbits(n, k, where=None, threads=None):
    """The orbits of k-sets of partitions of {1..n} that pass where, one
    row (a dict, as visit_orbits gives them) at a time, as the census meets
    them: the census runs on other threads while the caller reads, a little
    ahead of it, and stops when the generator is closed or dropped."""
    batches = queue.Queue(maxsize=16)
    closed = threading.Event()
    end = object()

    def put(item):
        while not closed.is_set():
            try:
                batches.put(item, timeout=0.1)
                return
            except queue.Full:
                pass
        raise _Closed()

    def stop_if_closed(done, units):
        if closed.is_set():
            raise _Closed()

    def run():
        try:
            _visit_orbits(n, k, put, where, threads, stop_if_closed)
            put(end)
        except _Closed:
            pass
        except BaseException as error:  # handed to the reader, raised there
            try:
                put(error)
            except _Closed:
                pass

    worker = threading.Thread(target=run, name="equspan-orbits", daemon=True)
    worker.start()
    try:
        while True:
            item = batches.get()
            if item is end:
                return
            if isinstance(item, BaseException):
                raise item
            yield from item
    finally:
        closed.set()
        worker.join()


def sample(n, k, m, seed=None, threads=None, progress=None):
    """The figures of kspan for m random k-sets of distinct partitions of
    {1..n}: the same draws as kspan's for the same seed.

    Returns a Sample, a dict: t (sets drawn), g (generating ones), S (summed
    sizes), share {"value", "wilson_95": (low, high)} with the 95 % Wilson
    score interval, mean_size {"value", "standard_error",
    "standard_deviation"}, size_histogram {size: count}, the seed used
    (random when none is given) and seeds ([seed]), n, N, k,
    elapsed_seconds and threads. Samples of the same n and k add up
    (s1 + s2); s.to_pandas() is the histogram as a DataFrame.

    progress, when given, is called as progress(sets_done, m) about twice a
    second and at the end; an exception it raises stops the run, as Ctrl-C
    does (KeyboardInterrupt), within about half a second.
    """
    return Sample(_sample(n, k, m, seed, threads, progress))


class Sample(dict):
    """What sample() returns: a dict of the sample's figures. Samples of the
    same n and k taken apart add up (s1 + s2, sum([s1, s2, s3]),
    merge_samples): counts and histograms added, the Wilson interval and
    the moments recomputed, seeds listed under "seeds" (a merged sample has
    no single "seed"), elapsed_seconds summed. ValueError for samples of
    other n or k, or drawn from the same seed (the same sets)."""

    def __add__(self, other):
        if not isinstance(other, dict):
            return NotImplemented
        merged = Sample(_merge_samples(_with_int_sizes(self), _with_int_sizes(other)))
        seconds = [s.get("elapsed_seconds") for s in (self, other)]
        if all(isinstance(x, (int, float)) for x in seconds):
            merged["elapsed_seconds"] = sum(seconds)
        return merged

    def __radd__(self, other):
        # sum() starts from 0
        if isinstance(other, int) and not isinstance(other, bool) and other == 0:
            return Sample(self)
        if isinstance(other, dict):
            return Sample(other) + self
        return NotImplemented

    def to_pandas(self):
        """The size histogram as a DataFrame: size, sets. Needs pandas."""
        from . import tables

        return tables.histogram(self)


def _with_int_sizes(figures):
    # JSON keeps a dict's keys as text: a sample saved with json.dump comes
    # back with sizes "4", "5", ...
    sizes = figures.get("size_histogram")
    if isinstance(sizes, dict) and any(isinstance(s, str) for s in sizes):
        figures = dict(figures, size_histogram={int(s) if isinstance(s, str) and s.isascii() and s.isdigit() else s: c
                                                for s, c in sizes.items()})
    return figures


def merge_samples(*samples):
    """One sample from samples of the same n and k drawn from different
    seeds (dicts as sample() gives them): the same as adding them."""
    if not samples:
        raise ValueError("merge_samples needs at least one sample")
    merged = Sample(samples[0])
    for s in samples[1:]:
        merged = merged + s
    return merged
