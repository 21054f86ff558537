// nauty-workspace.hpp - nauty's work space, one per thread, given back when the thread ends.
//
// The build of nauty the library links sizes its work arrays at run time and
// keeps them in thread-local storage between calls; nothing frees them when a
// thread ends. Every function that calls nauty calls this first, so that the
// census's worker threads return the space as they finish.
#pragma once

namespace equ {

void releaseNautyWorkspaceAtThreadExit();

}  // namespace equ
