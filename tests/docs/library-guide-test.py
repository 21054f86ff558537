#!/usr/bin/python3
"""library-guide-test - docs/library.md quotes every example whole, and shows
what each prints.

Every C++ block of the guide must be one of examples/*.cpp as it is (its
first line, "// NAME.cpp - ...", names it), every example must be quoted once,
and the first text block after an example's block (before the next C++
block) must be exactly what the built example (BUILD_DIR/examples/NAME, run
without arguments) prints. A failure names the example and shows the
difference.

    library-guide-test.py REPO BUILD_DIR
"""
import difflib
import os
import re
import subprocess
import sys
import unittest

REPO, BUILD = sys.argv[1], sys.argv[2]
GUIDE = os.path.join(REPO, "docs", "library.md")
EXAMPLES = os.path.join(REPO, "examples")


def fences(text):
    """(language, body) of every fenced block, in order."""
    return [(m.group(1), m.group(2)) for m in re.finditer(r"^```(\w*)\n(.*?)^```\n", text, re.S | re.M)]


def quoted(text):
    """{example name: (its block, the output shown after it or None)}, and
    the C++ blocks that name no example."""
    found, strays = {}, []
    blocks = fences(text)
    for i, (language, body) in enumerate(blocks):
        if language != "cpp":
            continue
        m = re.match(r"// ([\w-]+)\.cpp - ", body)
        if not m:
            strays.append(body.splitlines()[0] if body else "")
            continue
        shown = None
        for later_language, later_body in blocks[i + 1:]:
            if later_language == "cpp":
                break
            if later_language == "text":
                shown = later_body
                break
        found.setdefault(m.group(1), []).append((body, shown))
    return found, strays


def diff(expected, actual, what):
    return "".join(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                        "%s (guide)" % what, "%s (actual)" % what))


class LibraryGuide(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(GUIDE, encoding="utf-8") as f:
            cls.found, cls.strays = quoted(f.read())
        cls.examples = sorted(name[:-4] for name in os.listdir(EXAMPLES) if name.endswith(".cpp"))

    def test_every_block_is_an_example_quoted_once(self):
        self.assertEqual(self.strays, [], "C++ blocks in the guide that are no example file")
        self.assertEqual(sorted(self.found), self.examples, "the guide's examples and examples/*.cpp differ")
        for name, quotes in self.found.items():
            self.assertEqual(len(quotes), 1, "%s.cpp is quoted %d times" % (name, len(quotes)))

    def test_blocks_equal_the_files(self):
        for name, quotes in self.found.items():
            with self.subTest(example=name):
                path = os.path.join(EXAMPLES, name + ".cpp")
                self.assertTrue(os.path.exists(path), "the guide quotes %s.cpp, which is not in examples/" % name)
                with open(path, encoding="utf-8") as f:
                    source = f.read()
                block = quotes[0][0]
                self.assertEqual(block, source, "\n" + diff(block, source, name + ".cpp"))

    def test_outputs_are_what_the_examples_print(self):
        for name, quotes in self.found.items():
            with self.subTest(example=name):
                shown = quotes[0][1]
                self.assertIsNotNone(shown, "the guide shows no output of %s" % name)
                run = subprocess.run([os.path.join(BUILD, "examples", name)], capture_output=True, text=True,
                                     timeout=300)
                self.assertEqual(run.returncode, 0, "%s failed: %s" % (name, run.stderr))
                self.assertEqual(shown, run.stdout, "\n" + diff(shown, run.stdout, name))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
