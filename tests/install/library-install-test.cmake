# library-install-test.cmake - the library's CMake package, used as a user
# would: the examples are built on their own with find_package(equspan)
# against the build tree (-Dequspan_DIR=BUILD_DIR) and against an install
# prefix that was moved after installing, then run.
# Arguments: BUILD_DIR, WORK (a folder of its own), SOURCE_DIR, EXAMPLES, CXX.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
include("${CMAKE_CURRENT_LIST_DIR}/../support/run-step.cmake")

# build_examples(<what> <cmake arguments that find the package>...)
function(build_examples what)
  set(dir "${WORK}/examples-${what}")
  run("${CMAKE_COMMAND}" -S "${EXAMPLES}" -B "${dir}" ${ARGN} -DCMAKE_CXX_COMPILER=${CXX}
      -DCMAKE_BUILD_TYPE=Release)
  run("${CMAKE_COMMAND}" --build "${dir}")
  run("${dir}/span-four" 222 521 590 843)
  if(NOT out MATCHES "sublattice of 877 elements, 4802 covering pairs: all of Equ\\(7\\)")
    message(FATAL_ERROR "the example built against the ${what} printed:\n${out}")
  endif()
  run("${dir}/census")
  if(NOT out MATCHES "g = 1107900 of the 68685050 4-sets generate Equ\\(6\\)")
    message(FATAL_ERROR "the census example built against the ${what} printed:\n${out}")
  endif()
endfunction()

build_examples(build-tree "-Dequspan_DIR=${BUILD_DIR}")

# Installed, then moved: nothing in the package may name where it was
# installed or built, nor nauty's path on the building machine.
set(first "${WORK}/first-prefix")
set(prefix "${WORK}/moved-prefix")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${first}")
foreach(header equspan equ partition sublattice renamings error census)
  if(NOT EXISTS "${first}/include/equspan/${header}.hpp")
    message(FATAL_ERROR "include/equspan/${header}.hpp was not installed")
  endif()
endforeach()
file(RENAME "${first}" "${prefix}")
file(GLOB_RECURSE package_files "${prefix}/*.cmake")
foreach(file IN LISTS package_files)
  file(READ "${file}" text)
  foreach(path IN ITEMS "${first}" "${BUILD_DIR}" "${SOURCE_DIR}" /libnauty)
    string(FIND "${text}" "${path}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} names ${path}")
    endif()
  endforeach()
endforeach()
build_examples(moved-prefix "-DCMAKE_PREFIX_PATH=${prefix}")
