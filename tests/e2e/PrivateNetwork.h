// A network of the test's own: the calling thread (the test thread, which
// starts the program, Xvfb and the clients) moves into a fresh network
// namespace with only its loopback up, so the program's fixed ports meet no
// other test's. Several end-to-end tests then run side by side.
#pragma once

namespace E2e {

// True once this thread (and every process it starts from then on) has a
// network of its own; false when the system refuses one (not root, no
// namespaces), and the thread keeps the machine's network. Tried once per
// process: later calls answer the first one's outcome.
bool enterPrivateNetwork();

} // namespace E2e
