"""Partition as a Python value: the forms it is made from, its operators
against a plain-Python model of partitions, and its errors."""

import itertools
import pickle

import numpy as np
import pytest

from equspan import Equ, InputError, Partition


class SageLikeInteger:
    """Stands for SageMath's Integer: an integer through __index__ only."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class SageLikeSetPartition:
    """Stands for SageMath's SetPartition: iterable of set-like blocks."""

    def __init__(self, blocks):
        self.blocks = [frozenset(SageLikeInteger(e) for e in b) for b in blocks]

    def __iter__(self):
        return iter(self.blocks)


SAME_PARTITION = [
    "12|34|567",
    "765|43|21",
    "1,2|3,4|5,6,7",
    [[1, 2], [3, 4], [5, 6, 7]],
    ((7, 6, 5), (2, 1), (4, 3)),
    {frozenset({1, 2}), frozenset({3, 4}), frozenset({5, 6, 7})},
    (b for b in [[1, 2], [3, 4], [5, 6, 7]]),
    [np.array([1, 2], dtype=np.int64), np.array([3, 4], dtype=np.uint8), range(5, 8)],
    SageLikeSetPartition([[1, 2], [3, 4], [5, 6, 7]]),
]


def test_every_form_makes_the_same_value():
    made = [Partition(form) for form in SAME_PARTITION]
    assert all(p == made[0] for p in made)
    assert len({hash(p) for p in made}) == 1 and len(set(made)) == 1
    # hash() goes through the type's own slot; it must agree with __hash__.
    assert all(hash(q) == q.__hash__() for q in Equ(5))
    p = made[0]
    assert (p.n, p.blocks, p.block_count) == (7, ((1, 2), (3, 4), (5, 6, 7)), 3)
    assert p.growth_string == (0, 0, 1, 1, 2, 2, 2)
    assert Partition(p) == p and Partition.from_growth_string([0, 0, 1, 1, 2, 2, 2]) == p
    assert str(p) == "12|34|567" and repr(p) == "Partition('12|34|567')"
    assert eval(repr(p)) == p
    assert pickle.loads(pickle.dumps(p)) == p


def test_base_set_and_singletons():
    assert Partition("12|34", n=7) == Partition([[1, 2], [3, 4], [5], [6], [7]])
    assert Partition([[1, 2]], n=3) == Partition("12|3")
    assert Partition("12|34", n=7) != Partition("12|34")  # {1..7} against {1..4}
    ten = Partition("1,2|3,4,5|6,7,8,9,10")
    assert ten.n == 10 and str(ten) == "1,2|3,4,5|6,7,8,9,10" and pickle.loads(pickle.dumps(ten)) == ten
    assert Partition.bottom(4) == Partition("1|2|3|4") and Partition.top(4) == Partition("1234")
    assert Partition("12|34", n=7).block_of(6) == 3


def model(p):
    """A partition as a set of frozensets, for the plain-Python model."""
    return {frozenset(b) for b in p.blocks}


def model_refines(a, b):
    return all(any(x <= y for y in b) for x in a)


def model_meet(a, b):
    return {x & y for x in a for y in b if x & y}


def model_join(a, b):
    blocks = [set(x) for x in a]
    for y in b:
        touching = [x for x in blocks if x & y]
        merged = set(y).union(*touching)
        blocks = [x for x in blocks if not (x & y)] + [merged]
    return {frozenset(x) for x in blocks}


@pytest.mark.parametrize("n", [3, 4])
def test_operators_against_a_model_on_every_pair(n):
    for p, q in itertools.product(Equ(n), repeat=2):
        a, b = model(p), model(q)
        assert model(p & q) == model_meet(a, b) == model(p.meet(q))
        assert model(p | q) == model_join(a, b) == model(p.join(q))
        assert (p <= q) == model_refines(a, b) == p.refines(q)
        assert (p >= q) == model_refines(b, a)
        assert (p < q) == (model_refines(a, b) and a != b)
        assert (p > q) == (model_refines(b, a) and a != b)
        assert (p == q) == (a == b) and (p != q) == (a != b)


def test_comparison_with_other_types():
    p = Partition("12|3")
    assert p != "12|3" and not (p == [[1, 2], [3]])
    with pytest.raises(TypeError):
        p <= "12|3"
    with pytest.raises(TypeError):
        p & 3


@pytest.mark.parametrize("text", ["12|3x", "12||3", "1|1", "12|8", "0|1", "1,2|11", "12|34;", "999"])
def test_bad_text_raises_the_library_message(library, text):
    (answer,) = library.ask(["parse 7 " + text])
    with pytest.raises(InputError) as raised:
        Equ(7).parse(text)
    assert str(raised.value) == answer["error"]
    assert isinstance(raised.value, ValueError)
    with pytest.raises(ValueError, match=text.replace("|", "[|]")):
        Partition(text, n=7)


@pytest.mark.parametrize(
    "form, error",
    [
        ("12|34|5x7", ValueError),  # unknown character
        ("12|24", ValueError),  # an element twice
        ([[1, 2], [2, 3]], ValueError),
        ([[1, 2], []], ValueError),  # an empty block
        ([[1, 2], [3, 11]], ValueError),  # beyond 10
        ([[0, 1]], ValueError),
        ([[1, 2], [3, 2**40]], ValueError),  # beyond any int: no wrap-around
        ([[1, 2], [-(2**40)]], ValueError),
        (5, TypeError),  # an index is Equ(n)[i]
        (["12", "34"], TypeError),  # blocks of characters
        ([[1.0, 2.0]], TypeError),
        ([1, 2], TypeError),
        (None, TypeError),
    ],
)
def test_bad_partitions(form, error):
    with pytest.raises(error):
        Partition(form)


def test_elements_left_out_need_the_base_set():
    with pytest.raises(ValueError, match="3"):
        Partition("12|4")  # 3 missing without n
    with pytest.raises(ValueError):
        Partition("12|34", n=3)  # 4 outside {1..3}
    with pytest.raises(ValueError):
        Partition(Partition("12|34"), n=5)


def test_different_base_sets_do_not_combine():
    p, q = Partition("12|3"), Partition("12|34")
    for op in (lambda: p & q, lambda: p | q, lambda: p <= q, lambda: p.meet(q)):
        with pytest.raises(ValueError):
            op()
    with pytest.raises(ValueError):
        Partition("12|3").block_of(4)
