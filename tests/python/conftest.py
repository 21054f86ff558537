"""Shared fixtures: the C++ library's answers (tests/python/library-answers),
the built programs and their list files."""

import json
import os
import subprocess

import pytest


def _program(name):
    path = os.path.join(os.environ.get("EQUSPAN_BIN_DIR", ""), name)
    if not os.access(path, os.X_OK):
        pytest.skip("%s is not built (EQUSPAN_BIN_DIR=%s)" % (name, os.environ.get("EQUSPAN_BIN_DIR")))
    return path


class LibraryAnswers:
    """Asks the C++ library, in one process per batch of requests."""

    def __init__(self, path):
        self.path = path

    def ask(self, requests):
        run = subprocess.run([self.path], input="".join(r + "\n" for r in requests), capture_output=True,
                             text=True, check=True)
        return [json.loads(line) for line in run.stdout.splitlines()]


@pytest.fixture(scope="session")
def library():
    path = os.environ.get("EQUSPAN_ANSWERS")
    if not path or not os.access(path, os.X_OK):
        pytest.skip("library-answers is not built (EQUSPAN_ANSWERS)")
    return LibraryAnswers(path)


@pytest.fixture(scope="session")
def program():
    return _program


@pytest.fixture(scope="session")
def list_files(tmp_path_factory):
    """Part(n) list files written by partgen, by n, made on first use."""
    folder = tmp_path_factory.mktemp("lists")
    made = {}

    def get(n):
        if n not in made:
            path = folder / ("p%d.txt" % n)
            subprocess.run([_program("partgen"), str(n), str(path)], check=True, capture_output=True)
            made[n] = path
        return made[n]

    return get
