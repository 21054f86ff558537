"""The package's examples in its docstrings run as written."""

import doctest

import equspan
import equspan.tables


def test_docstring_examples():
    for module in (equspan, equspan.tables):
        failed, tried = doctest.testmod(module)
        assert tried > 0 and failed == 0, module.__name__
