# library-install-test.cmake - installs the build into PREFIX, builds the
# example against the installed library alone (find_package(equspan)) and
# runs it. Arguments: BUILD_DIR, PREFIX, EXAMPLES, CXX, FLAGS (the
# sanitizers the installed library was built with, which its users need too).
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: status ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}")
foreach(header equspan equ partition sublattice renamings error census)
  if(NOT EXISTS "${PREFIX}/include/equspan/${header}.hpp")
    message(FATAL_ERROR "include/equspan/${header}.hpp was not installed")
  endif()
endforeach()
run("${CMAKE_COMMAND}" -S "${EXAMPLES}" -B "${PREFIX}/example-build" -DCMAKE_PREFIX_PATH=${PREFIX}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
run("${CMAKE_COMMAND}" --build "${PREFIX}/example-build")
run("${PREFIX}/example-build/span-four" 222 521 590 843)
if(NOT out MATCHES "sublattice of 877 elements, 4802 covering pairs: all of Equ\\(7\\)")
  message(FATAL_ERROR "the installed example printed:\n${out}")
endif()
run("${PREFIX}/example-build/census")
if(NOT out MATCHES "g = 1107900 of the 68685050 4-sets generate Equ\\(6\\)")
  message(FATAL_ERROR "the installed census example printed:\n${out}")
endif()
