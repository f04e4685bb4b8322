"""Instance.from_matrix: a 0/1 matrix, dense (numpy) or sparse (scipy), in
the compressed-column form that the compiled module turns into an Instance.

numpy is imported when a matrix is given, scipy never: a scipy.sparse
matrix can only exist once scipy.sparse has been imported, so a look in
sys.modules tells whether the argument may be one.
"""

from __future__ import annotations

import sys
from typing import Any, Sequence, Tuple

# Kinds of numpy dtype a matrix may hold 0 and 1 in: bool, signed and
# unsigned integers, floats.
_NUMERIC_KINDS = "biuf"


def from_matrix(cls, matrix: Any, costs: Sequence[int]):
    """Instance.from_matrix(matrix, costs) -> Instance

    matrix: rows x columns, a numpy array (or anything numpy.asarray takes,
            such as a list of lists) or any scipy.sparse matrix or array,
            of bool, integer or float type, holding only 0 and 1; a 1 in
            row i, column j means that column j covers row i. Explicit zeros
            of a sparse matrix cover nothing.
    costs:  one whole number per column: a sequence or a numpy integer array.

    Raises ValueError for a matrix that is not two-dimensional or holds a
    value other than 0 and 1 (the message names its row and column), or
    for a count of costs other than the count of columns; TypeError for a
    matrix of another type (complex, object, str) or costs that are not
    whole numbers.
    """
    if not hasattr(costs, "__len__"):
        costs = list(costs)
    sparse = sys.modules.get("scipy.sparse")
    if sparse is not None and sparse.issparse(matrix):
        shape, starts, rows = _sparse_columns(matrix)
    else:
        shape, starts, rows = _dense_columns(matrix)
    num_rows, num_columns = shape
    if len(costs) != num_columns:
        raise ValueError(f"the matrix has {num_columns} columns but {len(costs)} costs are given")
    return cls._from_compressed_columns(costs, num_rows, starts, rows)


def _dense_columns(matrix: Any) -> Tuple[Tuple[int, int], Any, Any]:
    import numpy

    array = numpy.asarray(matrix)
    _check_matrix(array.ndim, array.dtype)
    wrong = numpy.argwhere((array != 0) & (array != 1))
    if len(wrong) > 0:
        row, column = (int(index) for index in wrong[0])
        _refuse(array[row, column], row, column)
    # Column by column, each column's rows ascending.
    columns, rows = numpy.nonzero(array.T)
    return array.shape, _starts(numpy, columns, array.shape[1]), rows


def _sparse_columns(matrix: Any) -> Tuple[Tuple[int, int], Any, Any]:
    import numpy

    _check_matrix(len(matrix.shape), matrix.dtype)
    # A copy, so that the caller's matrix is left as it was; repeated
    # entries add up (as the matrix's value does), then the zeros go.
    columns = matrix.tocsc(copy=True)
    columns.sum_duplicates()
    columns.eliminate_zeros()
    wrong = numpy.flatnonzero(columns.data != 1)
    if len(wrong) > 0:
        entry = int(wrong[0])
        column = int(numpy.searchsorted(columns.indptr, entry, side="right")) - 1
        _refuse(columns.data[entry], int(columns.indices[entry]), column)
    return columns.shape, columns.indptr, columns.indices


def _check_matrix(dimensions: int, dtype: Any) -> None:
    if dimensions != 2:
        raise ValueError(f"the matrix must have two dimensions (rows x columns), not {dimensions}")
    if dtype.kind not in _NUMERIC_KINDS:
        raise TypeError(f"the matrix must hold 0 and 1 as bool, integer or float, not {dtype}")


def _refuse(value: Any, row: int, column: int) -> None:
    value = value.item()  # the numpy scalar as a Python number, for the message
    raise ValueError(
        f"the matrix holds {value!r} at row {row}, column {column}: only 0 and 1 are allowed")


def _starts(numpy: Any, columns: Any, num_columns: int) -> Any:
    """Where each column's rows begin in the column-ordered entries."""
    counts = numpy.bincount(columns, minlength=num_columns)
    return numpy.concatenate(([0], numpy.cumsum(counts)))
