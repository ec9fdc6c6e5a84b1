// Helpers shared by the reactor tests.
#pragma once

#include <poll.h>

namespace NetTest {

// Waits until the descriptor is ready for `events`; false after `ms`.
inline bool waitFd(int fd, short events, int ms = 20000) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, ms) == 1;
}

}  // namespace NetTest
