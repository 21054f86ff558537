"""Results as tables and samples that add: the DataFrames hold exactly what
the dicts and the programs' summaries hold, and merged samples are the sums
of their parts with the interval of the pooled share."""

import json
import math
import subprocess

import pytest

import equspan
from equspan import tables

pandas = pytest.importorskip("pandas")


def frame(columns):
    return pandas.DataFrame({name: pandas.array(values, dtype=dtype) for name, (values, dtype) in columns.items()})


def test_census_tables_are_its_dicts():
    c = equspan.census(5, 4, threads=2, where=["first-of-size", "or", "non-antichain"])
    assert isinstance(c, dict) and len(c["rows"]) > 0
    assert c.to_pandas().to_dict("records") == c["histogram"]
    assert tables.strata(c).to_dict("records") == c["strata"]
    listed = [dict(r, members=tuple(r["members"]), partitions=tuple(r["partitions"])) for r in c["rows"]]
    assert c.to_pandas("rows").to_dict("records") == listed
    numpy_rows = equspan.census(5, 4, threads=2, where=["first-of-size", "or", "non-antichain"], rows="numpy")
    pandas.testing.assert_frame_equal(tables.rows(numpy_rows), c.to_pandas("rows"), check_dtype=False)
    with pytest.raises(ValueError):
        c.to_pandas("orbits")
    with pytest.raises(ValueError):
        equspan.census(4, 3).to_pandas("rows")


def test_a_summarys_tables_are_the_censuss(program, list_files, tmp_path):
    summary = tmp_path / "p5_k4.json"
    subprocess.run([program("kspan-census"), str(list_files(5)), "4", "--threads=2", "--summary=" + str(summary)],
                   check=True, capture_output=True, cwd=tmp_path)
    written = json.loads(summary.read_text())  # counts as decimal strings
    c = equspan.census(5, 4, threads=2)
    for table in (tables.histogram, tables.strata):
        pandas.testing.assert_frame_equal(table(written), table(c))


def test_counts_past_2_to_the_53_stay_exact():
    big = {"histogram": [{"size": 4, "sets": str(2**53 + 1)}, {"size": 5, "sets": 3}]}
    pandas.testing.assert_frame_equal(tables.histogram(big),
                                      frame({"size": ([4, 5], "int64"), "sets": ([2**53 + 1, 3], "int64")}))
    past_63 = {"histogram": [{"size": 4, "sets": str(2**64 - 1)}, {"size": 5, "sets": "1"}]}
    assert tables.histogram(past_63)["sets"].dtype == "uint64"
    assert tables.histogram(past_63)["sets"].tolist() == [2**64 - 1, 1]
    past_64 = {"strata": [{"type": "1-1-1-2", "t": "1", "g": "0", "S": str(3 * 2**64 + 1), "non_antichain": "0"}]}
    column = tables.strata(past_64)["S"]
    assert column.dtype == object and column.tolist() == [3 * 2**64 + 1]
    for bad in ({"histogram": [{"size": 4, "sets": "-1"}]}, {"histogram": [{"size": 4, "sets": True}]},
                {"histogram": [{"size": 4}]}, {"t": 1}):
        with pytest.raises(ValueError):
            tables.histogram(bad)


def wilson(g, t):
    z = 1.959963984540054
    p, z2 = g / t, z * z / t
    centre, half = (p + z2 / 2) / (1 + z2), z / (1 + z2) * math.sqrt(p * (1 - p) / t + z2 / (4 * t))
    return centre - half, centre + half


def test_samples_add_up():
    parts = [equspan.sample(5, 4, m, seed=seed, threads=2) for m, seed in ((600, 1), (900, 2), (300, 3))]
    merged = parts[0] + parts[1] + parts[2]
    assert merged == sum(parts) == equspan.merge_samples(*parts)
    assert merged["seeds"] == [1, 2, 3] and "seed" not in merged
    for key in ("t", "g", "S"):
        assert merged[key] == sum(p[key] for p in parts)
    sizes = set().union(*(p["size_histogram"] for p in parts))
    assert merged["size_histogram"] == {s: sum(p["size_histogram"].get(s, 0) for p in parts) for s in sizes}
    assert merged["share"]["wilson_95"] == pytest.approx(wilson(merged["g"], 1800), abs=1e-12)
    assert merged["mean_size"]["value"] == merged["S"] / 1800
    assert merged.to_pandas()["sets"].sum() == 1800
    # A dict read back from a file adds as well as the Sample it was.
    assert parts[0] + json.loads(json.dumps(parts[1])) == parts[0] + parts[1]


@pytest.mark.parametrize("other, message", [
    ({}, "the same sets"),                                    # drawn from the same seed
    ({"k": 3, "seeds": [7]}, "one table and k"),
    ({"n": 6, "N": 203, "seeds": [7]}, "one table and k"),
    ({"t": 601, "seeds": [7]}, "does not add up"),           # the histogram does not hold t sets
    ({"size_histogram": {53: 1}, "seeds": [7]}, "outside 1..N"),
    ({"S": "12", "seeds": [7]}, "integer"),
])
def test_samples_that_do_not_add_up_are_refused(other, message):
    s = equspan.sample(5, 4, 600, seed=1, threads=2)
    with pytest.raises(ValueError, match=message):
        s + dict(s, **other)
