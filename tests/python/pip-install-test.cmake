# pip-install-test.cmake - `pip install .` as a user runs it, offline: into a
# fresh virtual environment that sees the system's packages (NumPy), then the
# package imported from a folder outside the source tree, its version the
# project's, a span and a small census computed.
# Arguments: SOURCE_DIR, WORK, PYTHON (the interpreter the venv is made from),
# VERSION, CMAKE_ARGS (more configure arguments for the package's CMake build).
# WORK/build, the package's CMake tree, is kept between runs: a rerun only
# rebuilds what changed.
cmake_minimum_required(VERSION 3.25)

set(venv "${WORK}/venv")
file(REMOVE_RECURSE "${venv}")
set(RUN_IN "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/../support/run-step.cmake")

file(MAKE_DIRECTORY "${WORK}")
run("${PYTHON}" -m venv --system-site-packages "${venv}")
set(clean_env "${CMAKE_COMMAND}" -E env --unset=PYTHONPATH --unset=PIP_REQUIRE_VIRTUALENV PYTHONNOUSERSITE=1)
run(${clean_env} "EQUSPAN_BUILD_DIR=${WORK}/build" "EQUSPAN_CMAKE_ARGS=${CMAKE_ARGS}"
    "${venv}/bin/python" -m pip install --no-build-isolation --no-index --no-cache-dir
    --disable-pip-version-check --quiet "${SOURCE_DIR}")
run(${clean_env} "${venv}/bin/python" -c "
import importlib.metadata, equspan
assert equspan.__file__.startswith('${venv}/'), equspan.__file__
assert equspan.__version__ == importlib.metadata.version('equspan') == '${VERSION}', equspan.__version__
s = equspan.Equ(7).span(['12|34|567', '1357|246', '14|25|36|7', '17|23|45|6'])
assert (s.size, s.generates) == (877, True), (s.size, s.generates)
c = equspan.census(5, 4, threads=2)
assert (c['g'], c['t']) == (5305, 270725), (c['g'], c['t'])
print(equspan.__file__)
")
message(STATUS "imported ${out}")
