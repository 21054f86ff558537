#include "src/nauty-workspace.hpp"

#define WORDSIZE 64
#define MAXN 0
#include <nauty.h>

// Declared in nautinv.h, which Debian keeps apart from the build-specific
// nauty.h; lattice types use its vertex invariant.
extern "C" void nautinv_freedyn(void);

namespace equ {

namespace {

struct NautyWorkspace {
  ~NautyWorkspace() {
    nauty_freedyn();
    nautil_freedyn();
    naugraph_freedyn();
    nautinv_freedyn();
  }
};

}  // namespace

void releaseNautyWorkspaceAtThreadExit() {
  // Constructed on a thread's first call; its destructor runs at the thread's end.
  thread_local NautyWorkspace workspace;
  (void)workspace;
}

}  // namespace equ
