#!/usr/bin/python3
"""plot-sizes-test - tools/plot-sizes on small summaries: the pictures it writes,
and what it refuses (a file that exists, a summary without sizes, an unknown
picture type) with status 1 and nothing written."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "plot-sizes")


def summary(n, N, histogram, exact=True):
    return {"program": "quadspan-scan" if exact else "kspan", "n": n, "N": N, "t": sum(histogram.values()),
            "finished": True, "histogram_exact": exact, "size_histogram": {str(k): v for k, v in histogram.items()}}


class PlotSizes(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.p4 = self.write("p4.json", summary(4, 15, {4: 78, 5: 124, 6: 334, 15: 50}))
        self.p5 = self.write("p5.json", summary(5, 52, {4: 3, 12: 55, 52: 8}, exact=False))

    def write(self, name, content):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(content if isinstance(content, str) else json.dumps(content))
        return path

    def run_tool(self, *args):
        return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)

    def test_writes_png_and_svg(self):
        for kind, magic in (("png", b"\x89PNG"), ("svg", b"<svg")):
            with self.subTest(kind=kind):
                out = os.path.join(self.dir.name, "sizes." + kind)
                run = self.run_tool(self.p4, self.p5, "-o", out)
                self.assertEqual(run.returncode, 0, run.stderr)
                with open(out, "rb") as f:
                    data = f.read()
                self.assertIn(magic, data[:400])

    def test_refusals_write_nothing(self):
        taken = self.write("taken.png", "mine")
        sieve = self.write("sieve.json", {"program": "quadspan-sieve", "sets_read": 3})
        cases = [
            ((self.p4, "-o", taken), "exists already"),
            ((sieve, "-o", os.path.join(self.dir.name, "a.png")), "holds no size histogram"),
            ((self.write("bad.json", "{"), "-o", os.path.join(self.dir.name, "b.png")), "is not JSON"),
            ((self.p4, "-o", os.path.join(self.dir.name, "c.pdf")), "must end in .svg or .png"),
        ]
        for args, message in cases:
            with self.subTest(message=message):
                run = self.run_tool(*args)
                self.assertEqual(run.returncode, 1)
                self.assertIn(message, run.stderr)
        with open(taken, encoding="utf-8") as f:
            self.assertEqual(f.read(), "mine")
        self.assertEqual(sorted(os.listdir(self.dir.name)),
                         ["bad.json", "p4.json", "p5.json", "sieve.json", "taken.png"])


if __name__ == "__main__":
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        print("matplotlib is missing: install python3-matplotlib")
        sys.exit(1)
    unittest.main()
