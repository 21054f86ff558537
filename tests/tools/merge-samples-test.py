#!/usr/bin/python3
"""merge-samples-test - tools/merge-samples gives the figures the library
gives for the same samples added (kspan's summaries against equspan.sample),
in the summaries' form, and refuses samples that do not add up without
writing anything."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TOOL = os.path.join(REPO, "tools", "merge-samples")
BIN = os.environ.get("EQUSPAN_BIN_DIR", "")

try:
    import equspan
except ImportError:
    equspan = None


def run_tool(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)


@unittest.skipUnless(equspan and os.access(os.path.join(BIN, "kspan"), os.X_OK),
                     "needs the built kspan (EQUSPAN_BIN_DIR) and the equspan package")
class MergeSamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        subprocess.run([os.path.join(BIN, "partgen"), "5", "p5.txt"], cwd=cls.dir, check=True, capture_output=True)
        for seed, m, k in ((1, 400, 4), (2, 700, 4), (3, 300, 4), (4, 300, 3)):
            subprocess.run([os.path.join(BIN, "kspan"), "p5.txt", "1", str(m), "0", str(k), f"--seed={seed}",
                            "--threads=2", f"--summary=s{seed}_k{k}.json"], cwd=cls.dir, check=True,
                           capture_output=True, stdin=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_merged_summary_has_the_librarys_figures(self):
        out = self.path("s12.json")
        run = run_tool("--output=" + out, self.path("s1_k4.json"), self.path("s2_k4.json"))
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(out) as f:
            got = json.load(f)
        want = equspan.sample(5, 4, 400, seed=1) + equspan.sample(5, 4, 700, seed=2)
        self.assertEqual((got["t"], got["g"], got["S"]), tuple(str(want[key]) for key in ("t", "g", "S")))
        self.assertEqual(got["histogram"], [{"size": s, "sets": str(c)} for s, c in sorted(want["size_histogram"].items())])
        # The same doubles, not nearly the same: the interval is the library's.
        self.assertEqual(got["share"], {"value": want["share"]["value"], "interval": list(want["share"]["wilson_95"]),
                                        "interval_method": "wilson_95"})
        self.assertEqual(got["mean"], want["mean_size"])
        self.assertTrue(got["finished"])
        self.assertEqual([p["parameters"]["seed"] for p in got["parameters"]["merged_from"]], [1, 2])
        import jsonschema
        with open(os.path.join(REPO, "docs", "summary.schema.json")) as f:
            jsonschema.validate(got, json.load(f))

        # A merged summary merges again, its parts' seeds kept.
        run = run_tool(out, self.path("s3_k4.json"))
        self.assertEqual(run.returncode, 0, run.stderr)
        again = json.loads(run.stdout)
        self.assertEqual(again["t"], "1400")
        self.assertEqual([p["parameters"]["seed"] for p in again["parameters"]["merged_from"]], [1, 2, 3])

    def test_refusals_write_nothing(self):
        tampered = self.path("tampered.json")
        with open(self.path("s3_k4.json")) as f:
            summary = json.load(f)
        summary["t"] = str(int(summary["t"]) + 1)
        summary["parameters"]["seed"] = 9
        with open(tampered, "w") as f:
            json.dump(summary, f)
        s12 = self.path("s12-again.json")
        self.assertEqual(run_tool("--output=" + s12, self.path("s1_k4.json"), self.path("s2_k4.json")).returncode, 0)
        with open(self.path("existing.json"), "w") as f:
            f.write("mine")
        cases = [
            ("the same seed twice", ["s1_k4.json", "s1_k4.json"], "same sets"),
            ("a seed inside a merged part", ["s12-again.json", "s2_k4.json"], "same sets"),
            ("another k", ["s1_k4.json", "s4_k3.json"], "same program, table and k"),
            ("a histogram that does not hold t", ["s1_k4.json", "tampered.json"], "does not add up"),
            ("not JSON", ["s1_k4.json", "p5.txt"], "not JSON"),
        ]
        for what, names, message in cases:
            with self.subTest(what):
                out = self.path("refused.json")
                run = run_tool("--output=" + out, *[self.path(n) for n in names])
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(message, run.stderr)
                self.assertFalse(os.path.exists(out))
        run = run_tool("--output=" + self.path("existing.json"), self.path("s1_k4.json"), self.path("s2_k4.json"))
        self.assertEqual(run.returncode, 1)
        with open(self.path("existing.json")) as f:
            self.assertEqual(f.read(), "mine")


class Census(unittest.TestCase):
    def test_an_exact_census_is_no_sample(self):
        summary = {"summary_format": 2, "program": "kspan-census", "exact": True}
        with tempfile.TemporaryDirectory() as d:
            paths = []
            for name in ("a.json", "b.json"):
                paths.append(os.path.join(d, name))
                with open(paths[-1], "w") as f:
                    json.dump(summary, f)
            run = run_tool(*paths)
            self.assertEqual(run.returncode, 1)
            self.assertIn("merge-samples:", run.stderr)


if __name__ == "__main__":
    unittest.main()
