#!/usr/bin/python3
"""summary-schema-test - every program that writes --summary=FILE, run on
small tables, writes a summary that docs/summary.schema.json accepts, and the
figures that must agree across programs do: a census of four-sets and a whole
scan of the same table, the sieve and the census's non-antichains, a sampler
and the exact share. The committed census summaries are in the same form and
hold the figures the census wrote."""
import copy
import glob
import hashlib
import json
import os
import subprocess
import tempfile
import unittest

import jsonschema

REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
BIN = os.environ.get("EQUSPAN_BIN_DIR", os.path.join(REPO, "build", "bin"))
with open(os.path.join(REPO, "docs", "summary.schema.json"), encoding="utf-8") as f:
    SCHEMA = json.load(f)
VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)


def problems(summary):
    return sorted(e.message for e in VALIDATOR.iter_errors(summary))


def histogram(summary):
    return {e["size"]: int(e["sets"]) for e in summary["histogram"]}


class Runs(unittest.TestCase):
    """The programs' summaries, written once for all the checks below."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.summaries = {}
        for n in (4, 5, 6):
            cls.run_program("partgen", str(n), "p%d.txt" % n)
        runs = [
            # The first run on p5.txt writes p5_r0.txt: the whole scan at
            # detail 2 lists its generating sets there, and the sieve reads them.
            ("quadspan-scan", "quadspan-scan", ["p5.txt", "2"]),
            ("quadspan-sieve", "quadspan-sieve", ["p5", "p5_r0.txt"]),
            ("quadspan-scan-range", "quadspan-scan", ["p5.txt", "1", "40"]),
            ("kspan", "kspan", ["p5.txt", "1", "3000", "0", "4", "--seed=3", "--threads=2"]),
            ("kspan-k3", "kspan", ["p6.txt", "1", "500", "0", "3", "--seed=4"]),
            ("quadspan-rand", "quadspan-rand", ["p5.txt", "1", "3000", "0", "--seed=5"]),
            ("kspan-census", "kspan-census", ["p5.txt", "4", "--threads=2"]),
            ("kspan-census-extensions", "kspan-census", ["p4.txt", "3", "--method=extensions"]),
            ("kspan-census-catalogue", "kspan-census", ["p4.txt", "4", "--catalogue=c.tsv", "--where", "generating"]),
            ("kspan-census-p6", "kspan-census", ["p6.txt", "4", "--threads=2"]),
            ("kspan-census-containing", "kspan-census", ["p5.txt", "4", "--containing=3", "--containing=12|34"]),
        ]
        for name, program, args in runs:
            cls.summaries[name] = cls.summarise(name, program, args)

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    @classmethod
    def run_program(cls, program, *args):
        run = subprocess.run([os.path.join(BIN, program), *args], cwd=cls.dir.name, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=300)
        if run.returncode != 0:
            raise AssertionError(f"{program} {' '.join(args)}: status {run.returncode}\n"
                                 f"{run.stdout.decode(errors='replace')[-2000:]}{run.stderr.decode(errors='replace')}")

    @classmethod
    def summarise(cls, name, program, args):
        cls.run_program(program, *args, f"--summary={name}.json")
        with open(os.path.join(cls.dir.name, name + ".json"), encoding="utf-8") as f:
            return json.load(f)

    def test_every_summary_fits_the_schema(self):
        for name, summary in self.summaries.items():
            with self.subTest(summary=name):
                self.assertEqual(problems(summary), [])
                self.assertEqual(summary["summary_format"], 2)
        self.assertEqual({s["program"] for s in self.summaries.values()},
                         {"kspan", "quadspan-rand", "quadspan-scan", "quadspan-sieve", "kspan-census"})

    def test_totals_agree_with_their_histograms(self):
        for name, s in self.summaries.items():
            if "histogram" not in s:
                continue
            with self.subTest(summary=name):
                sizes = histogram(s)
                t, g, S = int(s["t"]), int(s["g"]), int(s["S"])
                self.assertEqual(sum(sizes.values()), t)
                self.assertEqual(sum(c * n for c, n in sizes.items()), S)
                self.assertEqual(sizes.get(s["N"], 0), g)
                self.assertEqual(list(sizes), sorted(sizes))
                self.assertAlmostEqual(s["share"]["value"], g / t, places=15)
                self.assertAlmostEqual(s["mean"]["value"], S / t, places=12)
                low, high = s["share"]["interval"]
                self.assertLessEqual(low, s["share"]["value"])
                self.assertLessEqual(s["share"]["value"], high)
                if s["exact"]:
                    self.assertEqual((low, high), (s["share"]["value"],) * 2)
                    self.assertEqual(s["mean"]["standard_error"], 0.0)

    def test_census_and_whole_scan_of_part5_agree(self):
        census, scan = self.summaries["kspan-census"], self.summaries["quadspan-scan"]
        for key in ("n", "N", "k", "exact", "t", "g", "S", "share", "mean"):
            with self.subTest(key=key):
                self.assertEqual(census[key], scan[key])
        self.assertEqual(histogram(census), histogram(scan))
        self.assertEqual((census["t"], census["g"]), ("270725", "5305"))
        # The sieve reads the scan's generating sets and finds the census's non-antichains.
        sieve = self.summaries["quadspan-sieve"]
        self.assertEqual(sieve["g"], scan["g"])
        self.assertEqual(sieve["non_antichain_generating"], census["non_antichain_generating"])
        self.assertEqual(sieve["result_files"], ["p5_r0.txt"])

    def test_partial_scan_and_samplers(self):
        part = self.summaries["quadspan-scan-range"]
        self.assertEqual((part["whole_range"], part["parameters"]["start_index"], part["histogram_i1"]),
                         (False, 40, [40, 52]))
        self.assertLess(int(part["t"]), 270725)
        for name, k in (("kspan", 4), ("kspan-k3", 3), ("quadspan-rand", 4)):
            with self.subTest(summary=name):
                s = self.summaries[name]
                self.assertEqual((s["k"], s["exact"], s["share"]["interval_method"]), (k, False, "wilson_95"))
                self.assertGreater(s["mean"]["standard_error"], 0.0)
        # Drawn from Part(5), four-sets: the exact share 5305/270725 lies in
        # both 95 % intervals for these seeds.
        for name in ("kspan", "quadspan-rand"):
            low, high = self.summaries[name]["share"]["interval"]
            self.assertTrue(low < 5305 / 270725 < high, name)

    def test_census_keys_beside_the_shared_ones(self):
        orbits = self.summaries["kspan-census"]
        self.assertEqual(orbits["method"], "orbits")
        self.assertEqual(sum(int(e["orbits"]) for e in orbits["histogram"]), int(orbits["set_orbits"]))
        self.assertEqual(sum(int(s["t"]) for s in orbits["strata"]), int(orbits["t"]))
        extensions = self.summaries["kspan-census-extensions"]
        self.assertEqual(extensions["method"], "extensions")
        self.assertFalse(any("orbits" in e for e in extensions["histogram"]))
        self.assertEqual(self.summaries["kspan-census-catalogue"]["catalogue"],
                         {"file": "c.tsv", "where": ["generating"], "json": False})

    def test_plot_sizes_draws_every_program_and_the_committed_censuses(self):
        def plot(name, *args):
            out = os.path.join(self.dir.name, name)
            run = subprocess.run(["/usr/bin/python3", os.path.join(REPO, "tools", "plot-sizes"), *args, "-o", out],
                                 capture_output=True, text=True, timeout=300)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(out, "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

        # Every summary with a histogram (the sieve's has none), overlaid.
        drawn = [os.path.join(self.dir.name, name + ".json") for name, s in self.summaries.items() if "histogram" in s]
        self.assertEqual(len(drawn), len(self.summaries) - 1)
        plot("programs.png", "--normalise", *drawn)
        # Part(6) from this census beside the committed Part(7) and Part(8) ones.
        plot("p678.png", "--normalise", os.path.join(self.dir.name, "kspan-census-p6.json"),
             os.path.join(REPO, "results", "census-p7-k4", "p7_k4.json"),
             os.path.join(REPO, "results", "census-p8", "p8_k4.json"))

    def test_schema_refuses_what_breaks_the_form(self):
        scan, sieve = self.summaries["quadspan-scan"], self.summaries["quadspan-sieve"]

        def changed(summary, change):
            s = copy.deepcopy(summary)
            change(s)
            return s

        cases = [
            ("a count as a number", changed(scan, lambda s: s.update(t=270725))),
            ("a count with a sign", changed(scan, lambda s: s["histogram"][0].update(sets="-4"))),
            ("no histogram", changed(scan, lambda s: s.pop("histogram"))),
            ("the old map", changed(scan, lambda s: s.update(size_histogram={"4": 1}))),
            ("a sampled scan", changed(scan, lambda s: s["share"].update(interval_method="wilson_95"))),
            ("a census key in a scan", changed(scan, lambda s: s.update(orbits_closed="3"))),
            ("no input", changed(scan, lambda s: s.pop("input"))),
            ("a sieve with t", changed(sieve, lambda s: s.update(t="5"))),
            ("an old format", changed(sieve, lambda s: s.update(summary_format=1))),
        ]
        for name, summary in cases:
            with self.subTest(case=name):
                self.assertNotEqual(problems(summary), [])


# The committed census summaries: their figures as the census wrote them. The
# histogram and strata are pinned by a digest of their (size, sets, orbits)
# and (type, t, g, S, non_antichain, orbits, generating_orbits) rows.
COMMITTED = {
    "census-p7-k4/p7_k4.json": ((24480029875, 388103730, 1463074578434, 249480, 40323, 5769270, 78037),
                                "9f9e453a340a6670", "d68a967727b0f1bd"),
    "census-p7-k5/p7_k5.json": ((4274213216175, 671753664540, 1062616579604846, 69898257240, 5769270, None, None),
                                "60638d6f5c27e316", None),
    "census-p8/p8_k4.json": ((12222513708615, 200944391760, 2446145218048161, 48787200, 508590, None, None),
                             "512cccb84f18b9e8", None),
    "census-p8-k4/p8_k4.json": ((12222513708615, 200944391760, 2446145218048161, 48787200, 508590, 348154437,
                                 4995061), "d36ac359799e5789", "8d7dd8b180195151"),
    "minimal-p6-k5/p6_k5.json": ((2733664990, 392851032, 175734841228, 99271020, 121442, 4127250, 553794),
                                 "1882e0fa5ecf820e", "3494797d9f229473"),
    "iso-types-p6-k4/p6_k4_iso.json": ((68685050, 1107900, 1662414950, 1800, 3752, 121442, 1661),
                                       "dd86c65f47d963e7", "bdf0404a0a6f5b20"),
}


def digest(rows):
    return hashlib.sha256(json.dumps(rows).encode()).hexdigest()[:16]


class Committed(unittest.TestCase):
    def test_committed_summaries_fit_the_schema_and_keep_their_figures(self):
        found = sorted(os.path.relpath(p, os.path.join(REPO, "results")).replace(os.sep, "/")
                       for p in glob.glob(os.path.join(REPO, "results", "**", "*.json"), recursive=True))
        self.assertEqual(found, sorted(COMMITTED))
        for path, (figures, histogram_digest, strata_digest) in COMMITTED.items():
            with self.subTest(summary=path):
                with open(os.path.join(REPO, "results", path), encoding="utf-8") as f:
                    s = json.load(f)
                self.assertEqual(problems(s), [])
                keys = ("t", "g", "S", "non_antichain_generating", "orbits_closed", "set_orbits", "generating_orbits")
                self.assertEqual(tuple(int(s[k]) if k in s else None for k in keys), figures)
                self.assertEqual(digest([[e["size"], int(e["sets"]), int(e["orbits"]) if "orbits" in e else None]
                                         for e in s["histogram"]]), histogram_digest)
                strata = [[r["type"]] + [int(r[k]) if k in r else None for k in
                                         ("t", "g", "S", "non_antichain", "orbits", "generating_orbits")]
                          for r in s["strata"]] if "strata" in s else None
                self.assertEqual(digest(strata) if strata is not None else None, strata_digest)


if __name__ == "__main__":
    unittest.main()
