// Base of every object the reactor serves. A handler has an id, registers
// sockets with an interest mask and an optional inactivity timeout, sets
// timers, posts messages to other handlers by id, and ends through Close():
// the reactor then calls handle_close once, on a pool thread, after every
// call into the handler has returned; the handler is usually deleted there.
// Does not own the sockets it registers; an owner unregisters a socket before
// closing it, since the descriptor number can be reused at once.
#pragma once

#include <cstdint>

namespace Zolva {
namespace NetFramework {

class CSock;

class CNetHandler {
 public:
  // Interest bits of RegisterSock and RemoveSock.
  enum { READ_MASK = 1, WRITE_MASK = 2, EXCEPT_MASK = 4 };

  CNetHandler();
  // Close() must have run. The usual place to delete a handler is its
  // handle_close. An owner may delete it earlier once Close() has run and
  // IsProcessing() is false.
  virtual ~CNetHandler();

  CNetHandler(const CNetHandler&) = delete;
  CNetHandler& operator=(const CNetHandler&) = delete;

  // Event operations. Their results steer the registration's timer: above 0
  // sets the next interval in microseconds, 0 keeps it, below 0 cancels it (a
  // timer is then destroyed; a socket keeps its interest without timeout).
  virtual int handle_input(int fd);
  virtual int handle_output(int fd);
  virtual int handle_exception(int fd);
  virtual int handle_input_timeout(int fd);
  virtual int handle_output_timeout(int fd);
  virtual int handle_exception_timeout(int fd);
  virtual int64_t handle_timeout(int id);
  // Last call after Close; handler is this handler.
  virtual int handle_close(CNetHandler* handler);
  virtual int handle_message(int from_id, int msg, int attach);
  // Only the first call has an effect.
  virtual void Close();

  // -1 after Close or for a socket without a descriptor, or when the
  // reactor's socket limit is reached.
  int RegisterSock(CSock& sock, int mask, int timeout_us = 0);
  int RemoveSock(CSock& sock, int mask);
  // -1 unless the registration was this handler's.
  int UnregisterSock(CSock& sock);
  // A timer id (negative), or -1 after Close.
  int SetTimer(int64_t interval_us);
  void DestroyTimer(int id);
  // Posts a message to the handler `to_id`. The pool's threads hand
  // messages over concurrently: two posted one after the other may reach
  // their target in either order, or at once.
  int Notify(int to_id, int msg, int attach);
  int GetID() const;
  // True while a reactor call runs in the handler, its handle_close
  // included. After Close(), a false answer also cancels a handle_close
  // that has not started: nothing of the reactor enters the handler again.
  bool IsProcessing();
  void SetProcessState(bool on);

 private:
  // The reactor calls now counted (handle_close is not).
  int countedCalls();
  struct Internal;
  Internal* m_internal;
  friend class CNetThread;
};

}  // namespace NetFramework
}  // namespace Zolva
