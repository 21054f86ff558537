# FindNauty.cmake - finds nauty, which gives the canonical forms of sets of
# partitions and of lattices, in the build with 64-bit set words and sizes
# chosen at run time (libnautyL0): the covering graphs of sublattices have
# thousands of vertices, the graphs of sets a few dozen.
#
# Gives the imported target Nauty::Nauty and sets Nauty_FOUND,
# Nauty_INCLUDE_DIR (the folder that holds nauty.h) and Nauty_LIBRARY.
# Nauty_ROOT or CMAKE_PREFIX_PATH point to an installation elsewhere than the
# system's (Debian: libnauty2-dev).
#
# Installed beside equspan's package configuration, so that
# find_package(equspan) finds nauty on the machine it runs on instead of
# trusting a path from the machine that built the library.

# Debian puts nauty.h, which depends on the build, in the multiarch folder.
find_path(Nauty_INCLUDE_DIR nauty.h PATH_SUFFIXES nauty ${CMAKE_LIBRARY_ARCHITECTURE}/nauty)
find_library(Nauty_LIBRARY nautyL0)
mark_as_advanced(Nauty_INCLUDE_DIR Nauty_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Nauty
  REQUIRED_VARS Nauty_LIBRARY Nauty_INCLUDE_DIR
  REASON_FAILURE_MESSAGE "on Debian: apt-get install libnauty2-dev")

if(Nauty_FOUND AND NOT TARGET Nauty::Nauty)
  add_library(Nauty::Nauty UNKNOWN IMPORTED)
  set_target_properties(Nauty::Nauty PROPERTIES
    IMPORTED_LOCATION "${Nauty_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Nauty_INCLUDE_DIR}")
endif()
