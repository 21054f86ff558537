"""The package's examples in its docstrings run as written."""

import doctest

import equspan


def test_docstring_examples():
    failed, tried = doctest.testmod(equspan)
    assert tried > 0 and failed == 0
