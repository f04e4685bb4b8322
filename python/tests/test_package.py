"""The package as a whole: its version, which is the project's."""

import os
import re
import subprocess
import sys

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
