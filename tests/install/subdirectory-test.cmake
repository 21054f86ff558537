# subdirectory-test.cmake - equspan added to a parent project with
# add_subdirectory: it configures without GoogleTest or Google Benchmark (its
# tests and examples are off there), and the parent's program links the
# library and runs. Only the parent's program and what it needs are built.
# Arguments: SOURCE_DIR, WORK, CTEST, CXX, LAUNCHER (a compiler launcher or empty).
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
# The library is compiled once more: through ccache when the build has no
# launcher of its own, so that a rerun costs seconds.
if(NOT LAUNCHER)
  find_program(LAUNCHER ccache)
  if(NOT LAUNCHER)
    set(LAUNCHER "")
  endif()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/../support/run-step.cmake")

run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/install/parent" -B "${WORK}"
    -DEQUSPAN_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX}
    "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}"
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DEQUSPAN_MPI=OFF)
run("${CMAKE_COMMAND}" --build "${WORK}" --target parent-span-four --parallel 2)
run("${WORK}/parent-span-four" 222 521 590 843)
if(NOT out MATCHES "sublattice of 877 elements, 4802 covering pairs: all of Equ\\(7\\)")
  message(FATAL_ERROR "the parent's program printed:\n${out}")
endif()
run("${CTEST}" --test-dir "${WORK}" -N)
if(NOT out MATCHES "Total Tests: 0")
  message(FATAL_ERROR "equspan's tests are registered in the parent project:\n${out}")
endif()
