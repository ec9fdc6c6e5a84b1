// A network of the test's own: the calling thread (the test thread, which
// starts the program and the clients) moves into a fresh network namespace
// with only its loopback up, so the program's fixed ports meet no other
// test's. Several end-to-end tests then run side by side.
#pragma once

#include <functional>

namespace E2e {

// True once this thread (and every process it starts from then on) has a
// network of its own; false when the system refuses one (not root, no
// namespaces), and the thread keeps the machine's network. Tried once per
// process: later calls answer the first one's outcome.
bool enterPrivateNetwork();

// Runs `action` with the calling thread on the machine's network, then
// brings it back to its own; false when it could not come back (the thread
// is then on the machine's network). Without a network of its own, the
// action simply runs. For the X server: X display numbers are told apart by
// abstract sockets, which belong to a network namespace, and by files that
// do not (its socket file, its compiled keymap), so servers in namespaces
// of their own would all take the same number and clash over those files.
bool onMachineNetwork(const std::function<void()>& action);

} // namespace E2e
