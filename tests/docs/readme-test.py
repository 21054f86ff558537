#!/usr/bin/python3
"""readme-test - every command of the README's questions runs as shown, and
prints what the README shows below it.

The blocks run in order in one shell, from a scratch folder that holds
`build` (this build tree) and `tools` (the source's), as a reader's clone
does; a block that fails, or prints anything but the output shown, fails the
test with the block's text.

    readme-test.py REPO BUILD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

REPO, BUILD = sys.argv[1], sys.argv[2]
SECTION = "## Questions and the commands that answer them"
MARK = "@@readme-block@@"


def blocks(text):
    """The questions section's shell blocks, each with the output shown right
    below it (None where the README shows none)."""
    start = text.index(SECTION)
    end = text.find("\n## ", start + len(SECTION))
    section = text[start:end if end >= 0 else len(text)]
    fences = list(re.finditer(r"```(\w+)\n(.*?)```\n", section, re.S))
    out = []
    for i, f in enumerate(fences):
        if f.group(1) != "sh":
            continue
        shown = None
        if i + 1 < len(fences) and fences[i + 1].group(1) == "text" and \
                section[f.end():fences[i + 1].start()].strip() == "":
            shown = fences[i + 1].group(2)
        out.append((f.group(2), shown))
    return out


class Readme(unittest.TestCase):
    def test_questions_run_as_shown(self):
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        found = blocks(readme)
        self.assertGreater(len(found), 0, "no command blocks in the questions section")
        with tempfile.TemporaryDirectory() as scratch:
            os.symlink(os.path.abspath(BUILD), os.path.join(scratch, "build"))
            os.symlink(os.path.join(os.path.abspath(REPO), "tools"), os.path.join(scratch, "tools"))
            script = "set -eo pipefail\n"
            for i, (commands, _) in enumerate(found):
                script += "echo %s%d\n%s" % (MARK, i, commands)
            env = dict(os.environ)
            # Debian's Python, as the README's commands expect; mpirun as root
            # only where the test runs as root.
            env["PATH"] = "/usr/bin:/bin:" + env.get("PATH", "")
            env["OMPI_ALLOW_RUN_AS_ROOT"] = "1"
            env["OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"] = "1"
            env["OMPI_MCA_rmaps_base_oversubscribe"] = "1"
            run = subprocess.run(["bash", "-c", script], cwd=scratch, env=env, capture_output=True, text=True,
                                 timeout=900)
            parts = run.stdout.split(MARK)[1:]
            outputs = {}
            for part in parts:
                number, _, printed = part.partition("\n")
                outputs[int(number)] = printed
            last = max(outputs) if outputs else 0
            self.assertEqual(run.returncode, 0, "the block\n%s\nended with status %d:\n%s" %
                             (found[last][0], run.returncode, run.stderr[-2000:]))
            self.assertEqual(len(outputs), len(found))
            for i, (commands, shown) in enumerate(found):
                if shown is not None:
                    with self.subTest(block=commands.splitlines()[0]):
                        self.assertEqual(outputs[i], shown)
            runs = os.path.join(scratch, "runs")
            for picture in ("hasse.svg", "sizes.png"):
                self.assertGreater(os.path.getsize(os.path.join(runs, picture)), 0, picture)

    def test_first_result(self):
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        section = readme[readme.index("## A first result"):]
        command = re.search(r"```sh\n(.*?)```", section, re.S).group(1)
        # The README names build/bin, the build a clone makes; this one may be elsewhere.
        command = command.replace("build/bin/", os.path.join(os.path.abspath(BUILD), "bin") + "/")
        run = subprocess.run(["bash", "-c", command], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        for claim in ("222\t12|34|567", "843\t17|23|45|6", "size: 877 of 877", "generates Equ(7): yes"):
            self.assertIn(claim, run.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
