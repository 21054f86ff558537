#!/usr/bin/python3
"""results-table-test - the committed results table is the one the summaries
give, and tools/results-table updates a file between its markers only,
keeps one row per table and k, reads regular files only and refuses
summaries whose figures do not fit their histogram."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

REPO = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TOOL = os.path.join(REPO, "tools", "results-table")


def census(t_sizes, N, non_antichains=0):
    """A census summary in the form every program writes, its figures taken
    from the histogram {size: sets}."""
    return {"summary_format": 2, "program": "kspan-census", "n": 4, "k": 4, "N": N,
            "t": str(sum(t_sizes.values())), "g": str(t_sizes.get(N, 0)),
            "S": str(sum(s * c for s, c in t_sizes.items())), "non_antichain_generating": str(non_antichains),
            "set_orbits": "7", "generating_orbits": "3", "histogram": [{"size": s, "sets": str(c)} for s, c in sorted(t_sizes.items())]}


class ResultsTable(unittest.TestCase):
    def run_tool(self, *args):
        return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)

    def test_committed_tables_are_current(self):
        for document in ("docs/results.md", "README.md"):
            with self.subTest(document=document):
                run = self.run_tool("--check", os.path.join(REPO, document))
                self.assertEqual(run.returncode, 0, run.stderr)

    def test_update_replaces_only_between_markers(self):
        with tempfile.TemporaryDirectory() as d:
            os.makedirs(os.path.join(d, "results", "p4"))
            with open(os.path.join(d, "results", "p4", "p4_k4.json"), "w") as f:
                json.dump(census({4: 78, 5: 124, 6: 334, 15: 829}, 15, non_antichains=2), f)
            # A summary of another program is not a census and is left out.
            with open(os.path.join(d, "results", "p4", "scan.json"), "w") as f:
                json.dump({"program": "quadspan-scan", "size_histogram": {"4": 1}}, f)
            os.makedirs(os.path.join(d, "docs"))
            doc = os.path.join(d, "docs", "r.md")
            before, after = "# Results\n\n<!-- results-table begin -->\n", "<!-- results-table end -->\ntail\n"
            with open(doc, "w") as f:
                f.write(before + "| stale |\n" + after)
            root = os.path.join(d, "results")
            self.assertEqual(self.run_tool("--root", root, "--check", doc).returncode, 1)
            run = self.run_tool("--root", root, "--update", doc)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(doc) as f:
                text = f.read()
            self.assertTrue(text.startswith(before) and text.endswith(after), text)
            self.assertEqual(text.count("\n| Part("), 1, text)
            # t = 1365 = C(15, 4); share and mean exact: 829/1365 and 15,371/1365.
            self.assertIn("| Part(4), 4 | 15 | 1,365 | 829 | 60.732601 % | 15,371 | 11.260806 | 2 | 7 (3) | 4 |"
                          " [p4_k4.json](../results/p4/p4_k4.json) |", text)
            self.assertEqual(self.run_tool("--root", root, "--check", doc).returncode, 0)

    def test_one_row_per_table_and_k(self):
        sizes = {4: 78, 5: 124, 6: 334, 15: 829}
        by_extensions = census(sizes, 15, non_antichains=2)
        del by_extensions["set_orbits"], by_extensions["generating_orbits"]
        with tempfile.TemporaryDirectory() as d:
            for folder, summary in (("a-by-orbits", census(sizes, 15, non_antichains=2)), ("b", by_extensions)):
                os.makedirs(os.path.join(d, folder))
                with open(os.path.join(d, folder, "p4_k4.json"), "w") as f:
                    json.dump(summary, f)
            run = self.run_tool("--root", d)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(run.stdout.count("\n| Part(4), 4 |"), 1, run.stdout)
            self.assertIn("| 7 (3) |", run.stdout)  # the row of the census that counts orbits
            disagreeing = census({4: 78, 5: 124, 6: 333, 15: 830}, 15, non_antichains=2)
            with open(os.path.join(d, "b", "p4_k4.json"), "w") as f:
                json.dump(disagreeing, f)
            run = self.run_tool("--root", d)
            self.assertEqual(run.returncode, 1)
            self.assertIn("with different figures", run.stderr)

    def test_reads_only_regular_files_and_fails_in_one_line(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "p4_k4.json"), "w") as f:
                json.dump(census({4: 10, 15: 5}, 15), f)
            os.mkfifo(os.path.join(d, "pipe.json"))  # would block a reader for ever
            os.symlink("/dev/zero", os.path.join(d, "zero.json"))  # would never end
            run = self.run_tool("--root", d)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn("| Part(4), 4 |", run.stdout)
            with open(os.path.join(d, "deep.json"), "w") as f:
                f.write("[" * 100000 + "]" * 100000)
            run = self.run_tool("--root", d)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(len(run.stderr.splitlines()), 1, run.stderr)
            self.assertIn("deep.json", run.stderr)

    def test_refusals(self):
        with tempfile.TemporaryDirectory() as d:
            bad = census({4: 10, 15: 5}, 15)
            bad["g"] = "6"
            with open(os.path.join(d, "p4_k4.json"), "w") as f:
                json.dump(bad, f)
            run = self.run_tool("--root", d)
            self.assertEqual(run.returncode, 1)
            self.assertIn("not g = 6", run.stderr)
            empty = os.path.join(d, "empty")
            os.mkdir(empty)
            self.assertIn("no census summary", self.run_tool("--root", empty).stderr)
            no_markers = os.path.join(d, "plain.md")
            with open(no_markers, "w") as f:
                f.write("no table here\n")
            run = self.run_tool("--update", no_markers)
            self.assertEqual(run.returncode, 1)
            self.assertIn("needs one line", run.stderr)
            with open(no_markers) as f:
                self.assertEqual(f.read(), "no table here\n")


    def test_csv_keeps_counts_exact(self):
        wide = census({4: 2**64 + 3, 15: 5}, 15)
        wide["strata"] = [{"type": "1-1-1-1", "t": str(2**64 + 8), "g": "5", "S": wide["S"], "non_antichain": "0"}]
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "p4_k4.json")
            with open(path, "w") as f:
                json.dump(wide, f)
            run = self.run_tool("--root", d, "--csv")
            self.assertEqual(run.returncode, 0, run.stderr)
            t, S = 2**64 + 8, 4 * (2**64 + 3) + 75
            self.assertEqual(run.stdout.splitlines()[1],
                             f"4,4,15,{t},5,0.000000000000,{S},4.0000000000,0,7,3,2,{os.path.basename(d)}/p4_k4.json")
            run = self.run_tool("--histogram", path)
            self.assertEqual(run.stdout, f"size,sets\n4,{2**64 + 3}\n15,5\n")
            run = self.run_tool("--strata", path)
            self.assertEqual(run.stdout, f"type,t,g,S,non_antichain\n1-1-1-1,{t},5,{S},0\n")
            del wide["strata"]
            with open(path, "w") as f:
                json.dump(wide, f)
            self.assertEqual(self.run_tool("--strata", path).returncode, 1)

if __name__ == "__main__":
    unittest.main()
