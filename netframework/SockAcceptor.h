// TCP listening socket.
#pragma once

#include "netframework/Sock.h"

namespace Zolva {
namespace NetFramework {

class CSockAddr;
class CSockStream;

class CSockAcceptor : public CSock {
 public:
  CSockAcceptor();
  ~CSockAcceptor() override;

  // Creates, binds (SO_REUSEADDR) and listens with a backlog of 1024.
  int Open(const CSockAddr& local);
  // Accepts one connection into stream (which must hold no handle: the new
  // connection is closed and -1 returned otherwise) and fills remote when given.
  // Leaves the connection queued and fails with EMFILE once the descriptors
  // free below the soft limit are down to kReservedDescriptors: those stay
  // with the rest of the process.
  int Accept(CSockStream& stream, CSockAddr* remote = nullptr);
  // A new stream owned by the caller, or null.
  CSockStream* Accept(CSockAddr* remote = nullptr);

  // An accept error that leaves the connection queued for want of
  // descriptors or kernel memory (EMFILE, ENFILE, ENOBUFS, ENOMEM): the
  // listener reads as ready again at once, so its owner stops watching it
  // for kPauseMs instead of trying again in a loop.
  static bool OutOfResources(int error);
  static constexpr int kPauseMs = 100;
  // Descriptors that connections never take (a quarter of the soft limit
  // when that is less): a flood of connections must leave the process what
  // it needs meanwhile, such as the shared-memory segments of its window
  // (the X client library waits without end for a reply whose descriptor
  // it cannot receive), its files and its crash report.
  static constexpr int kReservedDescriptors = 64;
};

}  // namespace NetFramework
}  // namespace Zolva
