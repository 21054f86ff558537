"""census(), the orbits and sample() against the programs that report the same
figures: kspan-census --summary and --catalogue, and kspan --summary."""

import itertools
import json
import subprocess
from collections import Counter

import pytest

import equspan


def kspan_census_summary(program, list_files, tmp_path, n, k, *options):
    summary = tmp_path / "census.json"
    subprocess.run([program("kspan-census"), str(list_files(n)), str(k), "--threads=2", "--summary=" + str(summary)]
                   + list(options), check=True, capture_output=True, cwd=tmp_path)
    return json.loads(summary.read_text())


def exact(value):
    """A summary's value as Python's census gives it: counts as ints, not decimal text."""
    if isinstance(value, str) and value.isdigit():
        return int(value)
    if isinstance(value, (list, tuple)):
        return [exact(v) for v in value]
    if isinstance(value, dict):
        return {key: exact(v) for key, v in value.items()}
    return value


def test_census_has_the_summarys_keys_and_figures(program, list_files, tmp_path):
    expected = kspan_census_summary(program, list_files, tmp_path, 5, 4)
    got = equspan.census(5, 4, threads=2)
    shared = set(got) & set(expected) - {"elapsed_seconds"}
    assert {"t", "g", "S", "share", "mean", "histogram", "set_orbits", "generating_orbits", "strata", "units",
            "orbits_closed", "non_antichain_generating"} <= shared
    for key in sorted(shared):
        assert exact(got[key]) == exact(expected[key]), key
    # Orbits of k-sets by size and by block type add up to the whole.
    assert sum(b["orbits"] for b in got["histogram"]) == got["set_orbits"]
    assert sum(s["orbits"] for s in got["strata"]) == got["set_orbits"]
    assert sum(s["t"] for s in got["strata"]) == got["t"] == 270725


def test_census_rows_are_the_catalogues_lines(program, list_files, tmp_path):
    where = ["generating", "first-of-size", "or", "non-antichain", "size=6"]
    catalogue = tmp_path / "orbits.jsonl"
    kspan_census_summary(program, list_files, tmp_path, 5, 4, "--catalogue=" + str(catalogue), "--json",
                         "--where", *where)
    expected = [json.loads(line) for line in catalogue.read_text().splitlines()]
    got = equspan.census(5, 4, threads=2, where=where)
    assert got["rows"] == expected and len(expected) > 100
    assert equspan.census(5, 4, threads=1, where=where)["rows"] == expected
    table = equspan.census(5, 4, threads=2, where=where, rows="numpy")["rows"]
    assert [{name: table[name][i].tolist() for name in table.dtype.names} for i in range(len(table))] == expected


def test_orbits_are_every_orbit_once():
    # Part(4), k = 3: the orbits the census yields against all C(15, 3) sets.
    e = equspan.Equ(4)
    by_orbit = Counter(e.orbit(s).representative_indices for s in itertools.combinations(range(1, 16), 3))
    rows = list(equspan.orbits(4, 3, threads=2))
    assert len(rows) == len(by_orbit) and sum(r["orbit_size"] for r in rows) == 455
    for r in rows:
        assert by_orbit[e.orbit(r["members"]).representative_indices] == r["orbit_size"]
        assert r["orbit_size"] * r["stabiliser"] == 24
        assert r["size"] == e.span_size(r["members"])
        assert r["antichain"] == (e.comparable_pairs(r["members"]) == [])
        assert r["type"] == "-".join(str(n) for n in sorted(e[i].block_count for i in r["members"]))
    generating = []
    equspan.visit_orbits(4, 3, generating.append, where="generating")
    assert generating == [r for r in rows if r["size"] == 15]


def test_census_has_the_programs_figures(program, list_files, tmp_path):
    expected = kspan_census_summary(program, list_files, tmp_path, 6, 4)
    calls = []
    got = equspan.census(6, 4, threads=2, progress=lambda done, units: calls.append((done, units)))
    for key in ("n", "N", "k", "t", "g", "S", "non_antichain_generating"):
        assert got[key] == int(expected[key]) and type(got[key]) is int, key
    # The module keeps its own keys; the summary is in the form all programs share.
    assert got["orbits_closed"] == int(expected["orbits_closed"]) and got["units"] == expected["units"]
    assert got["share_percent"] == pytest.approx(100 * expected["share"]["value"], abs=1e-9)
    assert got["mean_size"] == pytest.approx(expected["mean"]["value"], abs=1e-9)
    assert got["histogram"] == [{"size": b["size"], "sets": int(b["sets"]), "orbits": int(b["orbits"])}
                                for b in expected["histogram"]]
    # The README's line for Part(6), k = 4.
    assert (got["t"], got["g"], got["S"], got["non_antichain_generating"], got["orbits_closed"]) == (
        68685050, 1107900, 1662414950, 1800, 3752)
    assert calls[0] == (0, got["units"]) and calls[-1] == (got["units"], got["units"])
    assert equspan.census(6, 4, threads=1)["histogram"] == got["histogram"]


def test_runs_stop_when_a_callback_raises():
    def progress(done, units):
        if done > 0:
            raise RuntimeError("stop at %d" % done)

    with pytest.raises(RuntimeError, match="stop at"):
        equspan.census(6, 5, threads=2, progress=progress)
    with pytest.raises(RuntimeError, match="stop at"):
        equspan.sample(7, 5, 10**9, seed=1, threads=2, progress=progress)

    def callback(row):
        raise LookupError(row["size"])

    with pytest.raises(LookupError):
        equspan.visit_orbits(6, 4, callback, threads=2)
    # A generator closed early stops its census.
    first = equspan.orbits(7, 4, threads=2)
    assert len(next(first)["members"]) == 4
    first.close()


def test_census_containing_counts_the_sets_holding_the_partitions():
    e = equspan.Equ(5)
    p, q = e.index("12|3|4|5"), e.index("123|45")
    rest = [x for x in range(1, e.N + 1) if x not in (p, q)]
    sets = [[p, q, a, b] for a, b in itertools.combinations(rest, 2)]
    sizes = e.span_sizes(sets, threads=1)
    got = equspan.census(5, 4, containing=["12|3|4|5", q, q])
    assert got["containing"] == [min(p, q), max(p, q)]
    assert got["t"] == len(sets)
    assert got["g"] == sum(1 for s in sizes if s == e.N)
    assert got["S"] == sum(int(s) for s in sizes)


def test_census_of_more_members_than_partitions_is_empty():
    got = equspan.census(2, 3)
    assert (got["t"], got["g"], got["S"], got["histogram"]) == (0, 0, 0, [])


@pytest.mark.parametrize("args, options", [
    ((10, 4), {}), ((0, 4), {}), ((6, 1), {}), ((6, 9), {}),
    ((5, 3), {"threads": 0}), ((5, 3), {"threads": 1025}), ((5, 3), {"method": "pairs"}),
    ((5, 3), {"where": ["bogus"]}), ((5, 3), {"where": ["or", "generating"]}), ((5, 3), {"rows": "pandas"}),
    ((5, 3), {"method": "extensions", "where": ["generating"]}),
    ((5, 3), {"containing": [53]}), ((5, 3), {"containing": ["12"], "where": ["generating"]}),
    ((5, 3), {"containing": ["12"], "method": "extensions"}),
])
def test_census_refuses_what_it_cannot_count(args, options):
    with pytest.raises(ValueError):
        equspan.census(*args, **options)


def test_sample_draws_what_kspan_draws(program, list_files, tmp_path):
    summary = tmp_path / "kspan.json"
    subprocess.run([program("kspan"), str(list_files(6)), "1", "3000", "0", "5", "--seed=11", "--threads=2",
                    "--summary=" + str(summary)], check=True, capture_output=True, stdin=subprocess.DEVNULL,
                   cwd=tmp_path)
    expected = json.loads(summary.read_text())
    got = equspan.sample(6, 5, 3000, seed=11, threads=2)
    assert (got["t"], got["g"], got["S"], got["seed"]) == (int(expected["t"]), int(expected["g"]),
                                                          int(expected["S"]), 11)
    assert got["share"]["value"] == expected["share"]["value"]
    assert list(got["share"]["wilson_95"]) == expected["share"]["interval"]
    assert got["mean_size"] == expected["mean"]
    assert got["size_histogram"] == {b["size"]: int(b["sets"]) for b in expected["histogram"]}
    assert equspan.sample(6, 5, 3000, seed=11, threads=1)["size_histogram"] == got["size_histogram"]
    low, high = got["share"]["wilson_95"]
    assert low < got["g"] / got["t"] < high


@pytest.mark.parametrize("args, threads", [((6, 0, 10), 1), ((6, 204, 10), 1), ((3, 6, 10), 1), ((6, 4, 0), 1),
                                           ((11, 4, 10), 1), ((6, 4, 10), 0), ((6, 4, 10), 1025)])
def test_sample_refuses_bad_arguments(args, threads):
    with pytest.raises(ValueError):
        equspan.sample(*args, seed=1, threads=threads)


def test_ctrl_c_stops_long_runs():
    # A notebook's interrupt is SIGINT: the runs must hear it without the GIL.
    # Each run below takes half a minute or more on one thread; stopped, it
    # ends within a slice of about half a second (allowing for a busy machine).
    import os
    import signal
    import threading
    import time

    import numpy as np

    sets = np.random.default_rng(1).integers(1, 878, size=(4_000_000, 4))
    # Sets of 4000 members are slow to draw as well as to close.
    for run in (lambda: equspan.census(7, 4, threads=1), lambda: equspan.sample(7, 5, 10**8, seed=1, threads=1),
                lambda: equspan.sample(8, 4000, 100000, seed=1, threads=1),
                lambda: equspan.Equ(7).span_sizes(sets, threads=1)):
        timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
        start = time.monotonic()
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            run()
        timer.join()
        assert time.monotonic() - start < 10


def test_iso_types_add_up_to_the_census_and_their_representatives_generate_them():
    r = equspan.iso_types(5, 4, threads=2)
    c = equspan.census(5, 4)
    assert r["t"] == c["t"] and r["g"] == c["g"]
    assert sum(t["sets"] for t in r["types"]) == c["t"]
    assert len(r["types"]) == sum(s["types"] for s in r["by_size"]) == 236
    hist = {h["size"]: h["sets"] for h in c["histogram"]}
    assert {s["size"]: s["sets"] for s in r["by_size"]} == hist
    e = equspan.Equ(5)
    for t in r["types"][::17]:
        s = e.span(t["representative"])
        assert s.type_key == t["key"] and len(s) == t["size"]
        assert [str(p) for p in t["partitions"]] == [str(e[i]) for i in t["representative"]]
