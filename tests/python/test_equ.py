"""Equ(n): indices and partitions both ways, as the C++ library has them."""

import pickle

import numpy as np
import pytest

from equspan import Equ, Error, InputError, Partition

BELL = {1: 1, 2: 2, 3: 5, 4: 15, 5: 52, 6: 203, 7: 877, 8: 4140}
STIRLING_6 = {1: 1, 2: 31, 3: 90, 4: 65, 5: 15, 6: 1}


@pytest.mark.parametrize("n", [3, 4, 5, 6])
def test_indices_and_texts_agree_with_the_library(library, n):
    (texts,) = library.ask(["texts %d" % n])
    e = Equ(n)
    assert len(e) == e.N == len(texts) == BELL[n] and e.n == n
    assert [str(p) for p in e] == texts
    for i, text in enumerate(texts, start=1):
        p = e[i]
        assert str(p) == text and e.index(p) == i and e.index(text) == i and e.index(p.blocks) == i
        assert e.parse(str(i)) == p and p in e
    assert e.bottom == e[1] == Partition.bottom(n) and e.top == Partition.top(n) == e[texts.index(str(e.top)) + 1]


def test_index_forms():
    e = Equ(7)
    assert e.index("12|34|567") == e.index("12|34|567") == 222
    assert e.index("12|34") == e.index(Partition("12|34", n=7)) == e.index([[1, 2], [3, 4]])
    assert e[np.int64(222)] == e[222]
    assert len(e.atoms) == 21 and all(p.block_count == 6 for p in e.atoms)
    assert Partition("12|3") not in e and "12|34|567" not in e


def test_partitions_by_blocks():
    e = Equ(6)
    for blocks, count in STIRLING_6.items():
        found = e.partitions(blocks=blocks)
        assert len(found) == count and all(p.block_count == blocks for p in found)
        assert e.partitions(blocks, indices=True) == [e.index(p) for p in found]
    assert e.partitions() == list(e)
    with pytest.raises(ValueError):
        e.partitions(blocks=7)


def test_one_lattice_per_n():
    assert Equ(7) is not None and Equ(7) == Equ(7) and hash(Equ(7)) == hash(Equ(7)) and Equ(7) != Equ(6)
    assert repr(Equ(5)) == "Equ(5)" and pickle.loads(pickle.dumps(Equ(5))) == Equ(5)


@pytest.mark.parametrize("call", [lambda: Equ(0), lambda: Equ(11), lambda: Equ(-1)])
def test_bad_base_sets(call):
    with pytest.raises(InputError):
        call()


@pytest.mark.parametrize("index", [0, -1, 53, 2**31 - 1, 2**31, 2**64 - 1, 2**70, -2**70])
def test_bad_indices(index):
    e = Equ(5)
    with pytest.raises(ValueError, match=str(index)):
        e[index]
    with pytest.raises(ValueError, match=str(index)):
        e.span([1, index])


def test_partitions_of_another_base_set():
    with pytest.raises(ValueError):
        Equ(5).index(Partition("12|34"))
    with pytest.raises(ValueError):
        Equ(5).index("12|36")


def test_list_files(list_files, tmp_path):
    assert Equ.load(str(list_files(5))) == Equ(5)
    assert list(Equ.load(str(list_files(5)))) == list(Equ(5))
    with pytest.raises(Error):
        Equ.load(str(tmp_path / "missing.txt"))
    # The system would read the name only up to the NUL.
    with pytest.raises(ValueError, match="NUL"):
        Equ.load(str(list_files(5)) + "\0x")
    damaged = tmp_path / "damaged.txt"
    damaged.write_text("".join(list_files(4).read_text().splitlines(keepends=True)[:-4]))
    with pytest.raises(ValueError, match="damaged.txt"):
        Equ.load(str(damaged))
