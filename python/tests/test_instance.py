"""covsolve's instances: the four ways to make one agree with each other
and with the command line on a table of instances with known optima; bad
input of every kind raises the right exception with a message that says
where; check_cover, pickling and the .sol files; paths of every kind that
open() takes, names that are not UTF-8 and names with a NUL byte."""

import os
import pathlib
import pickle
import re
import subprocess

import numpy
import pytest

import covsolve

# The lines of the affine plane of order 3 as rows over its 9 points: the
# Steiner triple system A9, whose smallest cover has 5 columns.
STEINER_9 = [
    [0, 1, 2], [3, 4, 5], [6, 7, 8],
    [0, 3, 6], [1, 4, 7], [2, 5, 8],
    [0, 4, 8], [1, 5, 6], [2, 3, 7],
    [0, 5, 7], [1, 3, 8], [2, 4, 6],
]

# name, costs, each row's columns, the optimum (None: no cover).
CASES = [
    ("one column covers every row", [5, 2, 2, 2], [[0, 1], [0, 2], [0, 3]], 5),
    ("three cheap columns beat one", [5, 1, 1, 1], [[0, 1], [0, 2], [0, 3]], 3),
    ("a negative cost", [-2, 3, 1], [[0, 1], [1, 2]], -1),
    ("zero costs", [0, 4, 0], [[0, 1], [1, 2]], 0),
    ("repeats within a row", [3, 4], [[0, 0], [1, 1, 0]], 3),
    ("Steiner triple system A9", [1] * 9, STEINER_9, 5),
    ("a row that no column covers", [1, 1], [[0], []], None),
]


def transpose(rows, num_columns):
    columns = [[] for _ in range(num_columns)]
    for row, listed in enumerate(rows):
        for column in sorted(set(listed)):
            columns[column].append(row)
    return columns


def dense(rows, num_columns):
    matrix = numpy.zeros((len(rows), num_columns), dtype=numpy.int8)
    for row, listed in enumerate(rows):
        matrix[row, listed] = 1
    return matrix


def from_rows(costs, rows):
    return covsolve.Instance(costs, rows=rows)


def from_columns(costs, rows):
    return covsolve.Instance(costs, columns=transpose(rows, len(costs)), num_rows=len(rows))


def from_dense(costs, rows):
    return covsolve.Instance.from_matrix(dense(rows, len(costs)), numpy.array(costs))


def from_sparse(costs, rows):
    sparse = pytest.importorskip("scipy.sparse")
    return covsolve.Instance.from_matrix(sparse.csr_matrix(dense(rows, len(costs))), costs)


def write_row_file(path, costs, rows):
    """The instance in the row format (columns from 1)."""
    lines = [f"{len(rows)} {len(costs)}", " ".join(map(str, costs))]
    for listed in rows:
        lines += [str(len(listed)), " ".join(str(column + 1) for column in listed)]
    path.write_text("\n".join(lines) + "\n")


def command_line_cover(path):
    """The cost on the "cover" line of covsolve --quiet --format row FILE, or None."""
    output = subprocess.run(
        [os.environ["COVSOLVE_BINARY"], "--quiet", "--format", "row", str(path)],
        capture_output=True, text=True, check=True, timeout=120,
    ).stdout
    found = re.search(r"^\s*cover\s+(none|-?\d+)", output, re.MULTILINE)
    assert found, output
    return None if found.group(1) == "none" else int(found.group(1))


@pytest.mark.parametrize("make", [from_rows, from_columns, from_dense, from_sparse])
@pytest.mark.parametrize("name, costs, rows, optimum", CASES, ids=[case[0] for case in CASES])
def test_each_constructor_makes_the_instance_with_its_optimum(make, name, costs, rows, optimum):
    instance = make(costs, rows)
    assert (instance.num_rows, instance.num_columns) == (len(rows), len(costs))
    assert instance.costs == costs
    assert instance.num_nonzeros == sum(len(set(listed)) for listed in rows)
    for column, covered in enumerate(transpose(rows, len(costs))):
        assert instance.cost(column) == costs[column]
        assert instance.rows_of(column) == covered
    result = covsolve.solve(instance)
    if optimum is None:
        assert (result.status, result.cost, result.bound, result.gap, result.columns) == (
            "no cover", None, None, None, [])
        assert result.uncovered_row == 1
        return
    assert (result.status, result.cost, result.bound, result.gap) == (
        "optimal", optimum, optimum, 0.0)
    assert result.columns == sorted(result.columns)
    assert covsolve.check_cover(instance, result.columns) == optimum
    assert result.uncovered_row is None


@pytest.mark.parametrize("name, costs, rows, optimum", CASES, ids=[case[0] for case in CASES])
def test_a_file_read_solves_as_the_command_line_does(tmp_path, name, costs, rows, optimum):
    path = tmp_path / "instance.txt"
    write_row_file(path, costs, rows)
    result = covsolve.solve(covsolve.read(path, format="row"))
    assert result.cost == optimum == command_line_cover(path)


@pytest.mark.parametrize("name", [
    "random-100x300-seed2.txt", "random-200x600-seed2.txt", "random-200x600-seed3.txt",
    "random-200x1000-seed3.txt", "random-100x300-seed3.txt"])
def test_the_examples_solve_as_the_command_line_does(name):
    path = os.path.join(os.environ["COVSOLVE_EXAMPLES"], name)
    instance = covsolve.read(path)
    result = covsolve.solve(instance)
    assert result.status == "optimal"
    assert result.cost == command_line_cover(path) == covsolve.check_cover(instance, result.columns)


def test_repr_counts_rows_columns_and_nonzeros():
    instance = covsolve.Instance([1, 2, 3], rows=[[0, 1], [1, 2]])
    assert repr(instance) == "<covsolve.Instance: 2 rows, 3 columns, 4 non-zeros>"


def test_from_matrix_takes_every_numeric_type_and_sparse_form():
    sparse = pytest.importorskip("scipy.sparse")
    rows = [[0, 2], [1], [1, 2]]
    matrix = dense(rows, 3)
    forms = [matrix.astype(dtype) for dtype in (bool, numpy.uint8, numpy.int64, numpy.float32)]
    forms += [matrix.tolist()]
    sparse_forms = (sparse.csc_matrix, sparse.coo_matrix, sparse.lil_matrix, sparse.dok_matrix,
                    sparse.csr_array)
    forms += [convert(matrix) for convert in sparse_forms]
    for form in forms:
        instance = covsolve.Instance.from_matrix(form, [1, 2, 3])
        assert [instance.rows_of(column) for column in range(3)] == transpose(rows, 3), type(form)


def test_explicit_zeros_of_a_sparse_matrix_cover_nothing():
    sparse = pytest.importorskip("scipy.sparse")
    # (0, 0) is stored as 0; (1, 1) is stored twice, 1 + -1; (0, 1) is 1.
    matrix = sparse.coo_matrix(([0, 1, -1, 1], ([0, 1, 1, 0], [0, 1, 1, 1])), shape=(2, 2))
    before = matrix.copy()
    instance = covsolve.Instance.from_matrix(matrix, [1, 1])
    assert (instance.rows_of(0), instance.rows_of(1), instance.num_nonzeros) == ([], [0], 1)
    assert covsolve.solve(instance).status == "no cover"
    assert (matrix != before).nnz == 0 and matrix.nnz == 4  # the caller's matrix is untouched


# What to call, the exception, a fragment of its message.
BAD_INPUT = [
    ("column out of range", lambda: covsolve.Instance([1, 2], rows=[[0, 2]]),
     ValueError, "row 0 lists column 2, outside 0 .. 1"),
    ("negative column", lambda: covsolve.Instance([1, 2], rows=[[1], [-1]]),
     ValueError, "row 1 lists column -1, outside 0 .. 1"),
    ("row out of range", lambda: covsolve.Instance([1, 2], columns=[[0], [5]], num_rows=3),
     ValueError, "column 1 lists row 5, outside 0 .. 2"),
    ("negative num_rows", lambda: covsolve.Instance([1], columns=[[]], num_rows=-1),
     ValueError, "the number of rows is negative: -1"),
    ("fewer column lists than costs", lambda: covsolve.Instance([1, 2], columns=[[0]], num_rows=1),
     ValueError, "1 column lists for 2 costs"),
    ("rows and columns", lambda: covsolve.Instance([1], rows=[[0]], columns=[[0]], num_rows=1),
     ValueError, "not both"),
    ("neither rows nor columns", lambda: covsolve.Instance([1]), ValueError, "not neither"),
    ("columns without num_rows", lambda: covsolve.Instance([1], columns=[[0]]),
     ValueError, "needs num_rows"),
    ("a fractional num_rows", lambda: covsolve.Instance([1], columns=[[0]], num_rows=1.5),
     TypeError, "num_rows is not a whole number: 1.5"),
    ("costs past 2**53 in all", lambda: covsolve.Instance([2**60, 2**60], rows=[[0]]),
     ValueError, "more than 2^53"),
    ("a cost past 64 bits", lambda: covsolve.Instance([2**70], rows=[[0]]),
     ValueError, "costs[0] is 1180591620717411303424, beyond a 64-bit integer"),
    ("a fractional cost", lambda: covsolve.Instance([1.5], rows=[[0]]),
     TypeError, "costs[0] is not a whole number: 1.5"),
    ("a string for rows", lambda: covsolve.Instance([1], rows="0"),
     TypeError, "rows must be a sequence"),
    ("a string in a row", lambda: covsolve.Instance([1], rows=[[0], ["0"]]),
     TypeError, "rows[1][0] is not a whole number: '0'"),
    ("a matrix of one dimension", lambda: covsolve.Instance.from_matrix(numpy.ones(3), [1, 1, 1]),
     ValueError, "two dimensions"),
    ("costs for other columns", lambda: covsolve.Instance.from_matrix(numpy.ones((2, 3)), [1, 1]),
     ValueError, "the matrix has 3 columns but 2 costs are given"),
    ("a 2 in the matrix",
     lambda: covsolve.Instance.from_matrix(numpy.array([[1, 0], [0, 2]]), [1, 1]),
     ValueError, "the matrix holds 2 at row 1, column 1"),
    ("a NaN in the matrix",
     lambda: covsolve.Instance.from_matrix(numpy.array([[numpy.nan, 1]]), [1, 1]),
     ValueError, "the matrix holds nan at row 0, column 0"),
    ("a matrix of strings", lambda: covsolve.Instance.from_matrix([["1", "0"]], [1, 1]),
     TypeError, "the matrix must hold 0 and 1"),
    ("fractional matrix costs",
     lambda: covsolve.Instance.from_matrix(numpy.eye(2), numpy.array([1.0, 2.0])),
     TypeError, "costs[0] is not a whole number"),
    ("a column past the instance", lambda: covsolve.Instance([1], rows=[[0]]).cost(1),
     IndexError, "column 1 is not a column of the instance (0 .. 0)"),
    ("an unknown format", lambda: covsolve.read("any.txt", format="csv"),
     ValueError, '"csv" is not a format'),
    ("a float for a path", lambda: covsolve.read_solution(3.5),
     TypeError, "expected str, bytes or os.PathLike object, not float"),
]


@pytest.mark.parametrize("call, exception, message", [case[1:] for case in BAD_INPUT],
                         ids=[case[0] for case in BAD_INPUT])
def test_bad_input_raises_saying_what_is_wrong(call, exception, message):
    with pytest.raises(exception, match=re.escape(message)):
        call()


def test_a_sparse_matrix_value_other_than_one_is_named_with_its_place():
    sparse = pytest.importorskip("scipy.sparse")
    matrix = sparse.csr_matrix(numpy.array([[0, 1, 0], [0, 0.5, 1]]))
    with pytest.raises(ValueError, match=re.escape("the matrix holds 0.5 at row 1, column 1")):
        covsolve.Instance.from_matrix(matrix, [1, 1, 1])


def test_a_file_that_several_formats_fit_asks_for_the_format_in_the_librarys_words(tmp_path):
    path = tmp_path / "both.txt"
    path.write_text("3 1\n2 1 2\n")
    with pytest.raises(ValueError) as raised:
        covsolve.read(path)
    assert str(raised.value) == (f"{path}: the file fits the rail and steiner formats alike: "
                                 "name the format to read it in")
    assert covsolve.read(path, format="steiner").num_columns == 3


def test_a_missing_file_raises_os_error_with_its_errno(tmp_path):
    path = tmp_path / "missing.txt"
    with pytest.raises(FileNotFoundError) as raised:
        covsolve.read(path)
    assert (raised.value.errno, raised.value.filename) == (2, str(path))


def test_a_malformed_file_raises_value_error_naming_the_file(tmp_path):
    path = tmp_path / "malformed.txt"
    path.write_text("2 2\n1 x\n1\n1\n1\n2\n")
    with pytest.raises(ValueError, match="^" + re.escape(str(path) + ": ")):
        covsolve.read(path, format="row")


def test_check_cover_gives_the_cost_or_names_the_fault():
    instance = covsolve.Instance([4, -1, 2], rows=[[0, 1], [1, 2], [2]])
    assert covsolve.check_cover(instance, (2, 0)) == 6
    assert covsolve.check_cover(instance, numpy.array([1, 2])) == 1
    for columns, fault in [
        ([0, 1], "row 2 is covered by no column of the cover"),
        ([1, 3], "column 3 is not a column of the instance (0 .. 2)"),
        ([2, 2], "column 2 is listed twice"),
    ]:
        with pytest.raises(ValueError, match=re.escape(fault)):
            covsolve.check_cover(instance, columns)


def test_a_pickled_instance_comes_back_whole():
    instance = covsolve.Instance([3, 1, 2], rows=[[0, 2], [1], [], [0, 1, 2]])
    copy = pickle.loads(pickle.dumps(instance))
    assert (copy.num_rows, copy.costs) == (4, [3, 1, 2])
    assert [copy.rows_of(j) for j in range(3)] == [instance.rows_of(j) for j in range(3)]


def test_a_solution_file_round_trips(tmp_path):
    path = tmp_path / "cover.sol"
    covsolve.write_solution(path, 7, [4, 0, 2])
    assert path.read_text() == "7\n1 3 5\n"
    assert covsolve.read_solution(path) == (7, [0, 2, 4])


@pytest.mark.parametrize("cost, columns", [(-2**63, [0]), (2**62, [2**31 - 2]), (2**63 - 1, [])])
def test_a_solution_file_holds_every_64_bit_cost(tmp_path, cost, columns):
    path = tmp_path / "cover.sol"
    covsolve.write_solution(path, cost, columns)
    assert covsolve.read_solution(path) == (cost, columns)


@pytest.mark.parametrize("cost, columns, message", [
    (1, [-1], "column -1 is outside 0 ... 2147483646"),
    (1, [0, 2**31 - 1], "column 2147483647 is outside 0 ... 2147483646"),
    (2**63, [0], "cost is 9223372036854775808, beyond a 64-bit integer"),
])
def test_what_a_solution_file_cannot_hold_is_refused_before_writing(tmp_path, cost, columns,
                                                                     message):
    path = tmp_path / "cover.sol"
    path.write_text("4\n1 2\n")
    with pytest.raises(ValueError, match=re.escape(message)):
        covsolve.write_solution(path, cost, columns)
    assert path.read_text() == "4\n1 2\n"
    assert os.listdir(tmp_path) == ["cover.sol"]


# An instance in the row format: two rows, column 0 (cost 1) covers row 0,
# column 1 (cost 3) row 1.
ROW_FILE = b"2 2\n1 3\n1\n1\n1\n2\n"

# The kinds of path that open() takes, each made from the path's bytes.
PATH_KINDS = [
    ("str", os.fsdecode),
    ("bytes", lambda path: path),
    ("pathlib.Path", lambda path: pathlib.Path(os.fsdecode(path))),
]
path_kinds = pytest.mark.parametrize("kind", [case[1] for case in PATH_KINDS],
                                     ids=[case[0] for case in PATH_KINDS])


@pytest.fixture
def undecodable_folder(tmp_path):
    """tmp_path as bytes, holding ROW_FILE under a name with the byte 0xff,
    which is not UTF-8."""
    folder = os.fsencode(tmp_path)
    try:
        with open(os.path.join(folder, b"row\xff.txt"), "wb") as file:
            file.write(ROW_FILE)
    except OSError as error:
        pytest.skip(f"the file system refuses a name with the byte 0xff: {error}")
    return folder


@path_kinds
def test_every_kind_of_path_names_a_file_whose_name_is_not_utf8(undecodable_folder, kind):
    # A str path holds the byte as os.listdir gives it: a surrogate escape.
    assert os.listdir(os.fsdecode(undecodable_folder)) == ["row\udcff.txt"]
    instance = covsolve.read(kind(os.path.join(undecodable_folder, b"row\xff.txt")))
    assert instance.costs == [1, 3]
    cover = kind(os.path.join(undecodable_folder, b"cover\xff.sol"))
    covsolve.write_solution(cover, 4, [1, 0])
    assert covsolve.read_solution(cover) == (4, [0, 1])
    assert sorted(os.listdir(undecodable_folder)) == [b"cover\xff.sol", b"row\xff.txt"]


@path_kinds
def test_a_fault_names_a_file_whose_name_is_not_utf8_as_its_str(undecodable_folder, kind):
    missing = os.path.join(undecodable_folder, b"missing\xff.sol")
    with pytest.raises(FileNotFoundError) as raised:
        covsolve.read_solution(kind(missing))
    assert raised.value.filename == os.fsdecode(missing)
    malformed = os.path.join(undecodable_folder, b"row\xff.txt")  # not a .sol file
    with pytest.raises(ValueError, match="^" + re.escape(os.fsdecode(malformed) + ": ")):
        covsolve.read_solution(kind(malformed))


# Each function that takes a path, and the file that the path's bytes
# before the NUL name.
NUL_CALLS = [
    ("read", lambda path: covsolve.read(path), b"row.txt"),
    ("read_solution", lambda path: covsolve.read_solution(path), b"cover.sol"),
    ("write_solution", lambda path: covsolve.write_solution(path, 1, [0]), b"cover.sol"),
]


@path_kinds
@pytest.mark.parametrize("call, name", [case[1:] for case in NUL_CALLS],
                         ids=[case[0] for case in NUL_CALLS])
def test_a_path_with_a_nul_byte_raises_value_error_as_open_does(tmp_path, call, name, kind):
    (tmp_path / "row.txt").write_bytes(ROW_FILE)
    (tmp_path / "cover.sol").write_text("4\n1 2\n")
    with pytest.raises(ValueError, match="^embedded null byte$"):
        call(kind(os.path.join(os.fsencode(tmp_path), name + b"\0.other")))
    assert (tmp_path / "cover.sol").read_text() == "4\n1 2\n"
    assert sorted(os.listdir(tmp_path)) == ["cover.sol", "row.txt"]
