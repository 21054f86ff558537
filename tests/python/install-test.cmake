# Installs the python component of BUILD_DIR into a fresh PREFIX and imports
# the package from PREFIX/PACKAGE_DIR alone, with PYTHON.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component python
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install of the python component failed: ${status}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/${PACKAGE_DIR} PYTHONNOUSERSITE=1 --
          ${PYTHON} -c "import equspan, sys; assert equspan.__file__.startswith('${PREFIX}/'), equspan.__file__; assert equspan.Equ(7).span(['12|34|567', '1357|246', '14|25|36|7', '17|23|45|6']).generates; print(equspan.__file__)"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed package does not import: ${out}${err}")
endif()
message(STATUS "imported ${out}")
