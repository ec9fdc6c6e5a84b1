// Helpers shared by the reactor tests.
#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace NetTest {

// Waits for a condition without a fixed sleep; false after a generous limit.
inline bool waitFor(const std::function<bool()>& cond, int ms = 20000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace NetTest
