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
  int Accept(CSockStream& stream, CSockAddr* remote = nullptr);
  // A new stream owned by the caller, or null.
  CSockStream* Accept(CSockAddr* remote = nullptr);

  // An accept error that leaves the connection queued for want of
  // descriptors or kernel memory (EMFILE, ENFILE, ENOBUFS, ENOMEM): the
  // listener reads as ready again at once, so its owner stops watching it
  // for kPauseMs instead of trying again in a loop.
  static bool OutOfResources(int error);
  static constexpr int kPauseMs = 100;
};

}  // namespace NetFramework
}  // namespace Zolva
