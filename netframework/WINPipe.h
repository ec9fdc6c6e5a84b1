// Wake pipes of the reactor: a connected pair of local stream sockets whose
// read end stands in the poll set, so that a byte written into the other end
// makes poll() return.
#pragma once

namespace Zolva {
namespace NetFramework {

class CWINPipe {
 public:
  // pair[0] is the read end, pair[1] the write end; both close-on-exec and
  // non-blocking unless blocking is true.
  static bool CreatePipe(int pair[2], bool blocking);
  // Count read, 0 when nothing waits or the call was interrupted, -1 when the
  // other end is gone or on failure.
  static int Read(int handle, void* buffer, int size);
  // Count written, 0 when the pipe is full, -1 on failure.
  static int Write(int handle, const void* data, int length);
};

}  // namespace NetFramework
}  // namespace Zolva
