# run-step.cmake - run(<command>...) for the tests' CMake scripts: one step,
# with its standard input empty, in the folder RUN_IN when the script sets
# one; a failing step stops the script with its status and output. The
# step's output is left in `out`.
function(run)
  set(where)
  if(RUN_IN)
    set(where WORKING_DIRECTORY "${RUN_IN}")
  endif()
  execute_process(COMMAND ${ARGN} ${where} INPUT_FILE /dev/null
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: status ${status}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
