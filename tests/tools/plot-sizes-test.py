#!/usr/bin/python3
"""plot-sizes-test - tools/plot-sizes on small summaries: the pictures it writes,
and what it refuses (a file that exists, a summary without sizes, an unknown
picture type) with status 1 and nothing written."""
import contextlib
import glob
import json
import os
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TOOL = os.path.join(REPO, "tools", "plot-sizes")
COMMITTED = sorted(glob.glob(os.path.join(REPO, "results", "**", "*.json"), recursive=True))


def summary(n, N, histogram, exact=True):
    """A summary in the form every program writes (docs/summary.schema.json),
    with the keys the plot reads."""
    return {"summary_format": 2, "program": "quadspan-scan" if exact else "kspan", "n": n, "N": N, "k": 4,
            "finished": True, "exact": exact, "t": str(sum(histogram.values())),
            "histogram": [{"size": k, "sets": str(v)} for k, v in sorted(histogram.items())]}


def earlier_forms():
    """The forms written before: the programs' map and the census's list with
    numbers for sizes and decimal strings for counts."""
    return [
        {"program": "kspan", "n": 5, "N": 52, "t": 66, "finished": True, "histogram_exact": False,
         "size_histogram": {"4": 3, "12": 55, "52": 8}},
        {"program": "kspan-census", "n": 4, "N": 15, "k": 4, "t": "1365", "share_percent": 60.7,
         "histogram": [{"size": 4, "sets": "78"}, {"size": 15, "sets": "829"}]},
    ]


@contextlib.contextmanager
def full_disk():
    """A folder on a 64 KiB file system that is nearly full (a tmpfs mounted
    for the test, so root only)."""
    if os.geteuid() != 0:
        raise unittest.SkipTest("mounting a small file system needs root")
    with tempfile.TemporaryDirectory() as d:
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", d], capture_output=True).returncode:
            raise unittest.SkipTest("cannot mount a tmpfs here")
        try:
            with open(os.path.join(d, "filler"), "wb") as f:
                f.write(b"\0" * (60 << 10))
            yield d
        finally:
            subprocess.run(["umount", d], check=True)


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

    def test_committed_census_summaries_draw_alone_and_overlaid(self):
        # Each committed census alone, and all of them overlaid, normalised by
        # N, beside a scan's summary of Part(4).
        self.assertTrue(COMMITTED, "no summaries under results/")
        # Named by folder too: two censuses of one table share a file name.
        runs = [(os.path.relpath(path, REPO).replace(os.sep, "_"), [path]) for path in COMMITTED]
        runs.append(("overlay", ["--normalise", self.p4, *COMMITTED]))
        for name, args in runs:
            with self.subTest(summary=name):
                out = os.path.join(self.dir.name, name + ".png")
                run = self.run_tool(*args, "-o", out)
                self.assertEqual(run.returncode, 0, run.stderr)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_earlier_forms_still_draw(self):
        paths = [self.write(f"old{i}.json", s) for i, s in enumerate(earlier_forms())]
        out = os.path.join(self.dir.name, "old.png")
        run = self.run_tool("--normalise", self.p4, *paths, "-o", out)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_census_list_form_is_checked_like_the_map(self):
        cases = [
            ({"N": 15, "histogram": [{"size": 4, "sets": "-3"}]}, "must map sizes to counts"),
            ({"N": 15, "histogram": [{"size": "x", "sets": "3"}]}, "must map sizes to counts"),
            ({"N": 15, "histogram": [7]}, "must map sizes to counts"),
            ({"N": 15, "histogram": "4:3"}, "holds no size histogram"),
        ]
        for content, message in cases:
            with self.subTest(content=content):
                run = self.run_tool(self.write("c.json", content), "-o", os.path.join(self.dir.name, "c.png"))
                self.assertEqual(run.returncode, 1)
                self.assertIn(message, run.stderr)
        # Normalised, a summary must say N and count some sets.
        for content in ({"size_histogram": {"4": 1}}, {"N": 15, "size_histogram": {}}):
            with self.subTest(normalise=content):
                run = self.run_tool("--normalise", self.write("d.json", content),
                                    "-o", os.path.join(self.dir.name, "d.png"))
                self.assertEqual(run.returncode, 1)
                self.assertIn("--normalise needs", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "c.png")))
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "d.png")))

    def test_refusals_write_nothing(self):
        taken = self.write("taken.png", "mine")
        sieve = self.write("sieve.json", {"summary_format": 2, "program": "quadspan-sieve", "g": "3"})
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

    def test_a_full_disk_leaves_no_picture(self):
        with full_disk() as d:
            for name in ("sizes.png", "sizes.svg"):
                with self.subTest(name=name):
                    run = self.run_tool(self.p4, self.p5, "-o", os.path.join(d, name))
                    self.assertEqual(run.returncode, 1)
                    self.assertIn("cannot write", run.stderr)
                    self.assertEqual(os.listdir(d), ["filler"])

    def test_malformed_summaries_get_one_line_and_status_1(self):
        # Each must end in a message of one line, never a traceback, and
        # never wait: a FIFO or a device is refused without being opened.
        fifo = os.path.join(self.dir.name, "fifo.json")
        os.mkfifo(fifo)
        no_t = summary(5, 52, {4: 3}, exact=False)
        del no_t["t"]
        cases = [
            (self.write("nested.json", "[" * 100000 + "]" * 100000), "nested too deeply"),
            (self.write("huge.json", '{"N": 52, "size_histogram": {"4": 1e400}}'), "must map sizes to counts"),
            (self.write("fraction.json", summary(5, 52, {4: 0.5})), "must map sizes to counts"),
            (self.write("size.json", '{"size_histogram": {"x": 1}}'), "must map sizes to counts"),
            (self.write("n.json", '{"N": "many", "size_histogram": {"4": 1}}'), "N must be a whole number"),
            (fifo, "is not a regular file"),
            ("/dev/zero", "is not a regular file"),
            (self.write("\x1b[31mred.json", "{"), "^[[31mred.json is not JSON"),
        ]
        for path, message in cases:
            with self.subTest(message=message, path=os.path.basename(path)):
                run = subprocess.run([sys.executable, TOOL, path, "-o", os.path.join(self.dir.name, "x.png")],
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(message, run.stderr)
                self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                self.assertNotIn("\x1b", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "x.png")))
        # A summary without t still draws: its label leaves the number out.
        run = self.run_tool(self.write("no-t.json", no_t), "-o", os.path.join(self.dir.name, "y.svg"))
        self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        print("matplotlib is missing: install python3-matplotlib")
        sys.exit(1)
    unittest.main()
