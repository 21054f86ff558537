"""census() and sample() against the programs that report the same figures:
kspan-census --summary and kspan --summary."""

import json
import subprocess

import pytest

import equspan


def kspan_census_summary(program, list_files, tmp_path, n, k):
    summary = tmp_path / "census.json"
    subprocess.run([program("kspan-census"), str(list_files(n)), str(k), "--threads=2", "--summary=" + str(summary)],
                   check=True, capture_output=True, cwd=tmp_path)
    return json.loads(summary.read_text())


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
    assert got["histogram"] == [{"size": b["size"], "sets": int(b["sets"])} for b in expected["histogram"]]
    # The README's line for Part(6), k = 4.
    assert (got["t"], got["g"], got["S"], got["non_antichain_generating"], got["orbits_closed"]) == (
        68685050, 1107900, 1662414950, 1800, 3752)
    assert calls[0] == (0, got["units"]) and calls[-1] == (got["units"], got["units"])
    assert equspan.census(6, 4, threads=1)["histogram"] == got["histogram"]


def test_census_stops_when_progress_raises():
    def progress(done, units):
        if done > 0:
            raise RuntimeError("stop at %d" % done)

    with pytest.raises(RuntimeError, match="stop at"):
        equspan.census(6, 5, threads=2, progress=progress)


@pytest.mark.parametrize("n, k", [(10, 4), (0, 4), (6, 1), (6, 9), (2, 3)])
def test_census_refuses_what_it_cannot_count(n, k):
    with pytest.raises(ValueError):
        equspan.census(n, k)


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


@pytest.mark.parametrize("args", [(6, 0, 10), (6, 204, 10), (3, 6, 10), (6, 4, 0), (11, 4, 10)])
def test_sample_refuses_bad_arguments(args):
    with pytest.raises(ValueError):
        equspan.sample(*args, seed=1)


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
    for run in (lambda: equspan.census(7, 4, threads=1), lambda: equspan.sample(7, 5, 10**8, seed=1, threads=1),
                lambda: equspan.Equ(7).span_sizes(sets, threads=1)):
        timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
        start = time.monotonic()
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            run()
        timer.join()
        assert time.monotonic() - start < 10
