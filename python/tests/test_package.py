"""The package as a whole: its version, which is the project's, and the
library's option table as covsolve.OPTIONS."""

import os
import re
import subprocess
import sys

import pytest

import covsolve

# The project's root: this file is in its python/tests/ folder.
PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def project_version():
    with open(os.path.join(PROJECT, "CMakeLists.txt")) as file:
        found = re.search(r"^project\(covsolve VERSION ([0-9]+\.[0-9]+\.[0-9]+)\b", file.read(),
                          re.MULTILINE)
    assert found is not None
    return found.group(1)


def test_the_version_is_the_one_cmakelists_states():
    assert covsolve.__version__ == project_version()
    shown = subprocess.run([os.environ["COVSOLVE_BINARY"], "--version"], capture_output=True,
                           text=True, check=True)
    assert shown.stdout == f"covsolve {covsolve.__version__}\n"


def test_setup_py_takes_the_version_from_cmakelists():
    shown = subprocess.run([sys.executable, "setup.py", "--version"],
                           cwd=os.path.join(PROJECT, "python"), capture_output=True, text=True,
                           check=True)
    assert shown.stdout.splitlines()[-1] == project_version()
    with open(os.path.join(PROJECT, "python", "pyproject.toml")) as file:
        assert re.search(r"^version\s*=", file.read(), re.MULTILINE) is None


def test_options_are_the_librarys_table_with_solves_keywords_among_them():
    by_name = {option.name: option for option in covsolve.OPTIONS}
    assert len(by_name) == len(covsolve.OPTIONS)
    assert {"time_limit", "node_limit", "threads"} <= {
        option.name for option in covsolve.OPTIONS if not option.advanced}
    root = by_name["root_iterations"]
    assert (root.type, root.advanced, root.default, root.range) == (
        "int", True, 3000, "a whole number from 1 to 10000000")
    assert repr(root) == "<covsolve.Option root_iterations: a whole number from 1 to 10000000, " \
                         "default 3000>"
    assert (by_name["time_limit"].default, by_name["checkpoint"].type) == (None, "path")
    assert by_name["lp_pricing_tolerance"].default == 1e-7
    assert all(option.help for option in covsolve.OPTIONS)
    with pytest.raises(AttributeError):
        root.default = 5


def test_every_advanced_default_is_taken_back_by_solve():
    advanced = [option for option in covsolve.OPTIONS if option.advanced]
    assert len(advanced) > 40
    for option in advanced:
        assert type(option.default).__name__ == option.type
    defaults = {option.name: option.default for option in advanced}
    instance = covsolve.Instance([2, 3, 4], rows=[[0, 1], [1, 2], [0, 2]])
    result = covsolve.solve(instance, advanced=defaults)
    assert (result.status, result.cost, result.columns) == ("optimal", 5, [0, 1])
