"""Builds the covsolve package for the Python that runs this script.

CMake builds the extension from the project's C++ sources, with the
project's own compiler flags (the search's results rely on them: no fused
multiply-add), and setuptools installs it with the package's Python files.
Nothing is fetched: setuptools, pybind11 and CMake come from Debian.

    /usr/bin/python3 -m venv --system-site-packages .venv
    .venv/bin/pip install --no-build-isolation ./python
"""

import glob
import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

# The project's root: this file's folder is its python/ folder.
PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def project_version():
    """The version that CMakeLists.txt's project() states, the one place
    it is said (the extension's covsolve/version.h is written from it)."""
    with open(os.path.join(PROJECT, "CMakeLists.txt")) as file:
        found = re.search(r"^project\(covsolve VERSION ([0-9]+\.[0-9]+\.[0-9]+)\b", file.read(),
                          re.MULTILINE)
    if found is None:
        sys.exit("CMakeLists.txt states no project(covsolve VERSION x.y.z)")
    return found.group(1)


class CMakeExtension(Extension):
    """An extension whose sources CMake knows; setuptools compiles none."""

    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        folder = os.path.join(os.path.abspath(self.build_temp), "cmake")
        subprocess.run(["cmake", "-S", PROJECT, "-B", folder, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                        "-DCOVSOLVE_TESTS=OFF", "-DCOVSOLVE_PYTHON=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        subprocess.run(["cmake", "--build", folder, "--target", "_covsolve", "-j", jobs],
                       check=True)
        built = glob.glob(os.path.join(folder, "python", "covsolve", "_covsolve*.so"))
        if len(built) != 1:
            sys.exit(f"the build left {len(built)} extension files, not one, in "
                     f"{folder}/python/covsolve")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=project_version(),
    ext_modules=[CMakeExtension("covsolve._covsolve")],
    cmdclass={"build_ext": CMakeBuild},
)
