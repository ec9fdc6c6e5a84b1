// The hang limit of the end-to-end tests: a test here starts the program,
// and one of them waits out the device's idle close (two to three minutes),
// so the watchdog of the test main waits longer than for a unit test.
// Set before main reads it; a limit given in the environment is kept.
#include <cstdlib>

namespace {

const int kHangLimit = ::setenv("VL_TEST_HANG_SECONDS", "840", 0);

} // namespace
