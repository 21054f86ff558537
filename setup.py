"""Builds the Python package equspan with the project's own CMake build.

The extension module is the CMake target _equspan: this script configures the
project in its build folder (tests, examples, benchmarks and MPI off), builds
that target alone and puts the module into the wheel beside the Python layer
in python/equspan/. No list of sources lives here, so the package cannot
drift from what CMake builds.

Environment:
  EQUSPAN_BUILD_DIR   the build folder (default build-python/ in the source
                      tree); kept between installs, so a second install only
                      rebuilds what changed
  EQUSPAN_CMAKE_ARGS  more arguments for CMake's configure step, e.g.
                      "-DCMAKE_CXX_COMPILER=clang++"
  CMAKE_BUILD_PARALLEL_LEVEL  compile jobs (default: the number of CPUs)
ccache is used as the compiler launcher when it is found and
EQUSPAN_CMAKE_ARGS does not name another.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
BUILD = Path(os.environ.get("EQUSPAN_BUILD_DIR") or ROOT / "build-python").resolve()


def project_version():
    """The version of project(equspan VERSION ...) in CMakeLists.txt, its one home."""
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(\s*equspan\s+VERSION\s+([0-9][0-9.]*)", text)
    if not match:
        raise RuntimeError("CMakeLists.txt names no project(equspan VERSION ...)")
    return match.group(1)


class CMakeTarget(Extension):
    """An extension module that a CMake target builds."""

    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


class BuildWithCMake(build_ext):
    def build_extension(self, ext):
        if not isinstance(ext, CMakeTarget):
            return super().build_extension(ext)
        tree = BUILD / "cmake"
        extra = shlex.split(os.environ.get("EQUSPAN_CMAKE_ARGS", ""))
        configure = ["cmake", "-S", str(ROOT), "-B", str(tree), "-DCMAKE_BUILD_TYPE=Release",
                     f"-DPython3_EXECUTABLE={sys.executable}", "-DEQUSPAN_PYTHON=ON",
                     "-DEQUSPAN_TESTS=OFF", "-DEQUSPAN_EXAMPLES=OFF", "-DEQUSPAN_BENCH=OFF", "-DEQUSPAN_MPI=OFF"]
        if shutil.which("ccache") and not any("CMAKE_CXX_COMPILER_LAUNCHER" in a for a in extra):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
        try:
            # pybind11 installed into this Python (pip, conda, SageMath) is
            # preferred; otherwise CMake finds the system's (pybind11-dev).
            import pybind11
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        self._run(configure + extra)
        cache = (tree / "CMakeCache.txt").read_text(encoding="utf-8", errors="replace")
        if "pybind11_DIR:PATH=pybind11_DIR-NOTFOUND" in cache:
            raise RuntimeError("pybind11 was not found: install it (Debian: apt-get install pybind11-dev; "
                               "or pip install pybind11) and install equspan again")
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        self._run(["cmake", "--build", str(tree), "--target", ext.target, "--parallel", jobs])

        suffix = sysconfig.get_config_var("EXT_SUFFIX")
        built = tree / "python" / "equspan" / (ext.target + suffix)
        if not built.exists():
            found = sorted(p.name for p in (tree / "python" / "equspan").glob(ext.target + "*"))
            raise RuntimeError(f"CMake built no {built.name} for this Python ({sys.executable}); found: {found}")
        destination = Path(self.get_ext_fullpath(ext.name))
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, destination)

    @staticmethod
    def _run(command):
        print(" ".join(shlex.quote(a) for a in command), flush=True)
        subprocess.run(command, check=True)


BUILD.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    ext_modules=[CMakeTarget("equspan._equspan", target="_equspan")],
    cmdclass={"build_ext": BuildWithCMake},
    # setuptools' own files go beside the CMake tree, not into build/ (where
    # a developer's CMake build usually is) nor into the sources.
    options={"build": {"build_base": str(BUILD)}, "egg_info": {"egg_base": str(BUILD)}},
    zip_safe=False,
)
