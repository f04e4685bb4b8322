"""covsolve: exact weighted set covering.

Choose columns of least total cost so that every row of a 0/1 matrix is
covered. solve() proves its cover optimal by branch and bound with
Lagrangian bounds, or stops at a limit with the best cover and a proven
lower bound.

    >>> import covsolve
    >>> instance = covsolve.read("scp41.txt")
    >>> result = covsolve.solve(instance, time_limit=60)
    >>> result.status, result.cost, result.columns[:3]

Rows and columns are numbered from 0. Faults of the input raise ValueError
(with the file and line when there is one), of the system OSError. Paths
are taken as open() takes them: str, bytes or os.PathLike, a str encoded
as os.fsencode does; a NUL byte in one raises ValueError.
"""

from __future__ import annotations

import os
from collections.abc import Mapping
from typing import Callable, Iterable, Optional, Tuple, Union

from . import _covsolve
from ._covsolve import OPTIONS, Instance, Option, Progress, Result
from ._matrix import from_matrix

__all__ = [
    "__version__",
    "FORMATS",
    "OPTIONS",
    "STATUSES",
    "Instance",
    "Option",
    "Progress",
    "Result",
    "check_cover",
    "read",
    "read_solution",
    "solve",
    "write_solution",
]

# The version of the library the module was built from, as the project's
# CMakeLists.txt states it.
__version__ = _covsolve.__version__

# The instance file formats that read() takes.
FORMATS = ("auto", "row", "rail", "steiner")
# Every Result.status.
STATUSES = ("optimal", "no cover", "time limit", "node limit", "interrupted", "out of memory")

Instance.from_matrix = classmethod(from_matrix)
# The library's option table: an Option (name, type, advanced, default,
# range, help) for each option; solve() takes those not advanced as its
# keywords, the advanced ones (the method's settings) in its advanced dict.
# The compiled classes show as members of this package, where users find them.
for _public in (Instance, Option, Progress, Result):
    _public.__module__ = __name__
del _public

# What open() takes for a path (the compiled module checks it as open() does).
PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]


def read(path: PathLike, format: str = "auto") -> Instance:
    """Read an instance file, plain or compressed with gzip.

    format: "auto" (the one format the content fits), "row" (OR-Library:
    "m n", the costs, then per row its count and 1-based columns), "rail"
    (per column: cost, count, 1-based rows) or "steiner" (rows of three
    columns, costs 1).

    The read runs without the GIL; Ctrl-C on the main thread stops it and
    raises KeyboardInterrupt.

    Raises OSError (with errno and filename) when the file cannot be opened
    or read; ValueError naming the file, the line and the fault when it
    breaks its format, when "auto" finds it fits several formats (name the
    format),
    for an unknown format, or for a path holding a NUL byte.
    """
    return _covsolve.read(path, format)


def solve(
    instance: Instance,
    time_limit: Optional[float] = None,
    node_limit: Optional[int] = None,
    threads: Optional[int] = None,
    start: Optional[Iterable[int]] = None,
    on_progress: Optional[Callable[[Progress], None]] = None,
    on_cover: Optional[Callable[[int, list], None]] = None,
    advanced: Optional[Mapping] = None,
    memory_limit: Optional[Union[int, str]] = None,
    node_dir: Optional[PathLike] = None,
) -> Result:
    """Solve the instance to optimality, or until a limit or Ctrl-C.

    time_limit:  seconds (a number >= 0), or None for no limit.
    node_limit:  nodes bounded, the root included (an int >= 0), or None.
    threads:     an int from 0 to 4096, or None: the threads that search the
                 tree (None or 0: as many as the cores this process may use;
                 1: the same search, node for node, from run to run; fewer
                 when the system will start no more: Result.threads says how
                 many searched).
    start:       a known cover (columns from 0, any order), taken as the
                 first incumbent.
    on_progress: called about once a second, whenever the cover improves or
                 the bound rises, and once at the end, with a Progress
                 (seconds, nodes, open_nodes, cover, bound).
    on_cover:    called with each better cover: (cost, columns ascending).
    memory_limit: the memory the process may hold, in bytes (an int) or as
                 the command line writes it ("4G", "500M", "2.5G"); None: 90 %
                 of what the process may use. The search keeps open nodes
                 on disk to stay within it, and stops with status "memory
                 limit" only when the disk takes no more either.
    node_dir:    the folder for those nodes (a folder of the search's own
                 is made in it and removed at the end); None: $TMPDIR, else
                 /tmp.
    advanced:    the method's settings to change, by name, e.g.
                 {"root_iterations": 5000}: the advanced Options of
                 covsolve.OPTIONS, each with its range and default. Every
                 value within a setting's range gives correct results; only
                 the search's speed changes.

    The limits, threads and settings are checked by the library's option
    table (covsolve.OPTIONS), which the command line's options come from
    too.

    Returns a Result: status ("optimal", "no cover", "time limit",
    "node limit", "interrupted", "out of memory", "memory limit"), cost, columns (from 0,
    ascending), bound, gap, nodes, seconds, threads. Its cover has been checked
    against the instance, and its bound is at most its cost.

    The search runs without the GIL; the callbacks take it while they run,
    one call at a time, on the search's threads. Solves on several threads
    at once are independent. Called on the main thread, solve() takes
    Ctrl-C (SIGINT) over while it runs: the search stops and returns status
    "interrupted" with the best cover so far.

    Raises ValueError for a start that is not a cover, or a limit, threads
    or setting that the option table does not take (its message, after the
    name: "time_limit -1 is not a number of seconds (a decimal number, 0 or
    more)"), TypeError for an argument of the wrong type, MemoryError when
    not even the search can begin, and whatever a callback raises (the
    search ends at once).
    """
    if not isinstance(instance, Instance):
        raise TypeError(f"instance must be a covsolve.Instance, not {type(instance).__name__}")
    for name, callback in (("on_progress", on_progress), ("on_cover", on_cover)):
        if callback is not None and not callable(callback):
            raise TypeError(f"{name} must be callable or None, not {callback!r}")
    if advanced is not None and not isinstance(advanced, Mapping):
        raise TypeError("advanced must be a mapping of setting names to numbers, or None, not "
                        f"{type(advanced).__name__}")
    given = (("time_limit", time_limit), ("node_limit", node_limit), ("threads", threads),
             ("memory_limit", memory_limit), ("node_dir", node_dir))
    return _covsolve.solve(
        instance,
        settings={name: value for name, value in given if value is not None},
        advanced=dict(advanced or {}),
        start=start,
        on_progress=on_progress,
        on_cover=on_cover,
    )


def check_cover(instance: Instance, columns: Iterable[int]) -> int:
    """The cost of the cover `columns` (from 0, any order, no repeats).

    Raises ValueError saying what is wrong otherwise, e.g. "row 12 is covered
    by no column of the cover", or that a column is listed twice or is not a
    column of the instance.
    """
    return _covsolve.check_cover(instance, columns)


def write_solution(path: PathLike, cost: int, columns: Iterable[int]) -> None:
    """Write a cover as a .sol file: the cost, then the columns from 1,
    ascending (they may be given in any order).

    The file is written aside and renamed over `path`, so that a reader sees
    the old file or the whole new one. Raises OSError when it cannot be
    written; ValueError, before anything is written, for a cost beyond 64
    bits, a column outside 0 .. 2**31 - 2 or a path holding a NUL byte.
    """
    _covsolve.write_solution(path, cost, sorted(columns))


def read_solution(path: PathLike) -> Tuple[int, list]:
    """Read a .sol file: (cost, columns from 0).

    Raises OSError when it cannot be read, ValueError naming the line when
    it breaks the format (or for a path holding a NUL byte).
    """
    return _covsolve.read_solution(path)
