// CPollSet: the descriptor set the reactor's poller waits on, with two
// implementations: an epoll set, where a wait costs what is ready, and
// poll(2) over a table of every watched descriptor, the fallback. Owns its
// kernel object, not the descriptors: an owner removes a descriptor before
// it closes it. Thread-safe; one thread waits at a time.
#pragma once

#include <poll.h>

#include <vector>

namespace Zolva {
namespace NetFramework {

// Interest bits are poll(2)'s (POLLIN, POLLOUT, POLLPRI); results come
// back as pollfd records of the ready descriptors only.
class CPollSet {
 public:
  // epoll; where it cannot be had, poll(2).
  static CPollSet* Create();
  static CPollSet* CreateEpoll();
  static CPollSet* CreatePoll();
  virtual ~CPollSet() = default;
  // Watches fd for exactly `events` (not 0); a new descriptor enters.
  virtual void Set(int fd, short events) = 0;
  virtual void Remove(int fd) = 0;
  // Waits up to `ms` (0 only looks) and replaces `ready` with the ready
  // descriptors and their results. The count, or -1 (errno set).
  virtual int Wait(int ms, std::vector<pollfd>& ready) = 0;
  // The watched descriptors and their interest.
  virtual void Snapshot(std::vector<pollfd>& out) = 0;
};

}  // namespace NetFramework
}  // namespace Zolva
