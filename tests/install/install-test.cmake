# install-test.cmake - installs the build into PREFIX and runs the installed
# programs: each answers --version, has its manual page with examples, files
# and exit statuses, and a short partgen -> scan -> sieve -> kspan session
# works from the installed copies.
# Arguments: BUILD_DIR, PREFIX, PROGRAMS (;-list), VERSION, MAN_PAGES.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()

foreach(program IN LISTS PROGRAMS)
  set(path "${PREFIX}/bin/${program}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${program} was not installed into ${PREFIX}/bin")
  endif()
  execute_process(COMMAND "${path}" --version RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "${program} (equspan) ${VERSION}\n")
    message(FATAL_ERROR "${program} --version: status ${status}, output \"${out}\"")
  endif()
  if(MAN_PAGES)
    file(GLOB page "${PREFIX}/share/man/man1/${program}.1")
    if(NOT page)
      message(FATAL_ERROR "no manual page for ${program}")
    endif()
    file(READ "${page}" text)
    if(NOT text MATCHES "help")
      message(FATAL_ERROR "the manual page of ${program} lacks its options")
    endif()
    # The sections that --help has no room for come from docs/man/<program>.h2m.
    foreach(section IN ITEMS EXAMPLES FILES "EXIT STATUS")
      if(NOT text MATCHES "\\.SH \"?${section}\"?\n")
        message(FATAL_ERROR "the manual page of ${program} lacks its ${section} section")
      endif()
    endforeach()
  endif()
endforeach()

# One short session in a fresh folder, with the console input ended.
set(work "${PREFIX}/session")
file(MAKE_DIRECTORY "${work}")
function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${work}" INPUT_FILE /dev/null
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: status ${status}\n${out}${err}")
  endif()
endfunction()
run("${PREFIX}/bin/partgen" 5 p5.txt)
run("${PREFIX}/bin/quadspan-scan" p5.txt 2 --summary=scan.json)
run("${PREFIX}/bin/quadspan-sieve" p5)
run("${PREFIX}/bin/kspan" p5.txt 1 100 0 4 --seed=1)
file(READ "${work}/p5_comp.txt" comp)
if(NOT comp MATCHES "number of non-antichain generating 4-sets = 0")
  message(FATAL_ERROR "unexpected sieve report:\n${comp}")
endif()
file(READ "${work}/scan.json" summary)
if(NOT summary MATCHES "\"g\": 5305")
  message(FATAL_ERROR "unexpected scan summary:\n${summary}")
endif()
