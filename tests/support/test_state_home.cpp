// Every test program's frserver children keep their default index in the build, not below $HOME.
#include <cstdlib>

namespace {

const bool kStateHomeSet = [] {
  return ::setenv("XDG_STATE_HOME", FR_TEST_STATE_DIR, 0) == 0;  // one the caller set stays
}();

}  // namespace
