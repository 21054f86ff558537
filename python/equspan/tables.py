"""The tables of census() and sample() as pandas DataFrames.

Each function takes what census() or sample() returned, or a summary the
programs wrote (--summary=FILE, read with json.load), whose counts are
decimal strings, and gives one DataFrame:

>>> import equspan
>>> from equspan import tables
>>> c = equspan.census(5, 4)
>>> tables.histogram(c).head(2)            # or c.to_pandas()
   size  sets  orbits
0     4  1585      46
1     5  4200     110

histogram(result)  one row per sublattice size: size, sets (and orbits
                   for a census by orbits)
strata(result)     one row per block type: type, t, g, S, non_antichain
                   (and orbits, generating_orbits)
rows(result)       the orbits a census listed (census(..., where=...)), or
                   the lines of a --catalogue --json file as dicts:
                   members and partitions as tuples, size, orbit_size,
                   stabiliser, antichain, type

Counts stay exact: a column is int64 when every value fits, uint64 when
every value fits that, and otherwise holds Python ints (dtype object), as
the Part(9) census's sums outgrow 64 bits. Needs pandas (Debian:
python3-pandas); the rest of the package does not.
"""

__all__ = ["histogram", "strata", "rows"]


def _pandas():
    try:
        import pandas
    except ImportError as missing:
        raise ImportError("equspan.tables needs pandas (Debian: python3-pandas)") from missing
    return pandas


def _count(value, what):
    """An exact count as census() gives it (an int) or a summary writes it
    (a decimal string)."""
    if isinstance(value, bool):
        raise ValueError("%s is a count, not %r" % (what, value))
    if isinstance(value, str):
        if not (value.isascii() and value.isdigit()):
            raise ValueError("%s is a count, not %r" % (what, value))
        return int(value)
    try:
        return int(value.__index__())
    except (AttributeError, TypeError):
        raise ValueError("%s is a count, not %r" % (what, value)) from None


def _exact_column(pandas, values):
    """Integers as the narrowest column that holds each one exactly."""
    if all(-(1 << 63) <= v < (1 << 63) for v in values):
        return pandas.array(values, dtype="int64")
    if all(0 <= v < (1 << 64) for v in values):
        return pandas.array(values, dtype="uint64")
    return pandas.array(values, dtype=object)


def _frame(entries, columns, required, counted, what):
    """A DataFrame of the dicts entries: the first required columns, and of
    the others those the first entry has, in order; those in counted become
    exact integer columns."""
    pandas = _pandas()
    entries = list(entries)
    if entries:
        columns = columns[:required] + [c for c in columns[required:] if c in entries[0]]
    data = {}
    for column in columns:
        try:
            values = [entry[column] for entry in entries]
        except (KeyError, TypeError):
            raise ValueError("every entry of %s needs %r" % (what, column)) from None
        if column in counted:
            data[column] = _exact_column(pandas, [_count(v, "%s's %s" % (what, column)) for v in values])
        else:
            data[column] = values
    return pandas.DataFrame(data, columns=columns)


def _result(result):
    if not isinstance(result, dict):
        raise TypeError("a result of census() or sample(), or a summary as a dict, not %s" % type(result).__name__)
    return result


def histogram(result):
    """The sizes of the sublattices a run met: one row per size, ascending,
    with the sets (and, for a census by orbits, the orbits) of that size."""
    result = _result(result)
    if isinstance(result.get("histogram"), list):
        entries = result["histogram"]
    elif isinstance(result.get("size_histogram"), dict):
        # sample()'s {size: sets}, and the programs' summaries before format 2
        entries = [{"size": _count(s, "a size"), "sets": c} for s, c in result["size_histogram"].items()]
        entries.sort(key=lambda e: e["size"])
    else:
        raise ValueError("the result holds no histogram")
    frame = _frame(entries, ["size", "sets", "orbits"], 2, {"size", "sets", "orbits"}, "the histogram")
    return frame


def strata(result):
    """A census's figures by block type: one row per type, in the census's
    order."""
    result = _result(result)
    if not isinstance(result.get("strata"), list):
        raise ValueError("the result holds no strata (a census has them)")
    return _frame(result["strata"], ["type", "t", "g", "S", "non_antichain", "orbits", "generating_orbits"], 5,
                  {"t", "g", "S", "non_antichain", "orbits", "generating_orbits"}, "the strata")


_ROW_COLUMNS = ["members", "partitions", "size", "orbit_size", "stabiliser", "antichain", "type"]


def rows(result):
    """The orbits a census listed, one row each: census(..., where=...)'s
    rows (a list of dicts or a NumPy record array), or a list of the dicts
    of a catalogue's JSON lines. Members and partitions are tuples, so that
    the columns can be grouped and compared."""
    if isinstance(result, dict):
        if "rows" not in result:
            raise ValueError("the result lists no orbits: census() lists them with where= or rows=")
        listed = result["rows"]
    else:
        listed = result
    pandas = _pandas()
    names = getattr(getattr(listed, "dtype", None), "names", None)
    if names is not None:  # rows="numpy": a record array, members and partitions (m, k) columns
        data = {}
        for name in _ROW_COLUMNS:
            column = listed[name]
            data[name] = [tuple(row) for row in column.tolist()] if column.ndim > 1 else column
        return pandas.DataFrame(data, columns=_ROW_COLUMNS)
    entries = []
    for row in listed:
        if not isinstance(row, dict):
            raise TypeError("the rows are dicts, as census() and a --json catalogue give them")
        entry = dict(row)
        for name in ("members", "partitions"):
            if name in entry:
                entry[name] = tuple(entry[name])
        entries.append(entry)
    return _frame(entries, _ROW_COLUMNS, len(_ROW_COLUMNS), {"size", "orbit_size", "stabiliser"}, "the rows")
