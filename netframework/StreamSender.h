// Writes a reactor client's bytes to a stream socket in order without
// blocking the caller. A put that the socket takes at once costs no copy; the
// rest goes into a chain of 32 KiB blocks (256 KiB in all) that drains on
// write readiness. A put that does not fit is refused; the caller waits for
// message 4. Does not own the stream or its registration: the owner handler
// registers the stream and passes every write event to handle_output; the
// sender only sets and clears the write bit. Ends through Close(); the
// reactor's handle_close deletes it.
#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <list>
#include <map>

#include "infra/infra3/Mutex.h"
#include "netframework/NetHandler.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace NetFramework {

class CSockStream;

// Messages the sender posts (from its own id).
enum {
  STREAM_SENDER_MSG_EXCEPTION = 2,  // to the notify id: the stream failed
  STREAM_SENDER_MSG_SPACE = 4,      // to a space waiter; attach: free bytes
  STREAM_SENDER_MSG_DRAINED = 9,    // to each drain waiter: the buffer is empty
};

// A stream with a byte budget per 1000 ms window; bytes beyond it wait.
class CThrottledStream : public CSock {
 public:
  // stream (not owned) may be null: the bytes are then counted and dropped.
  CThrottledStream(uint32_t budgetPerWindow, CSockStream* stream);
  // The descriptor belongs to the TCP stream; this object never closes it.
  ~CThrottledStream() override;
  int Close() override;
  int Send(const char* bytes, uint32_t length);
  int WriteV(const struct iovec* items, int count);
  void SetBudget(uint32_t budget) { m_budget = budget; }

 private:
  uint32_t m_budget;
  uint64_t m_sent;
  uint64_t m_windowStart;
  CSockStream* m_stream;
};

class CStreamSender : public CNetHandler {
 public:
  static constexpr int kBlockSize = 32768;
  static constexpr int kBlockCount = 8;
  static constexpr int BUF_SIZE = kBlockSize * kBlockCount;

  static CStreamSender* Create();

  // Registers the stream for owner (mask 0) and remembers it; -1 for a
  // stream kind the sender cannot write (1 TCP, 3 TLS, 4 throttled).
  int Attach(CNetHandler* owner, CSock* stream);
  void SetNotifyId(int id);
  // 0 when every byte was sent or buffered; -1 when the buffer cannot take
  // them all (nothing is taken), the put is larger than BUF_SIZE, or the
  // stream has failed.
  int Put(const char* bytes, uint32_t length);
  // Message 4 once BUF_SIZE - buffered >= bytes (at once when it already is).
  void WaitSpace(int handlerId, int32_t bytes);
  // Message 9 once the buffer is empty (at once when it already is).
  void WaitDrain(int handlerId);
  int handle_output(int handle) override;
  // Clears the write bit; the sender keeps referring to the stream until closed.
  CSock* Detach();
  int handle_close(CNetHandler* handler) override;

  int32_t DataLen();
  int BlockCount();

 private:
  struct Block {
    char data[kBlockSize];
    int rd;
    int wr;
    Block* next;
    Block* prev;
  };

  CStreamSender();
  ~CStreamSender() override;

  int sendDirect(const char* bytes, uint32_t length);
  int writeV(const struct iovec* items, int count);
  void AppendData(const char* bytes, uint32_t length, uint32_t alreadySent);
  void ConsumeSent(int count);
  void NotifyWaiters();
  void report_exception();

  Infra::CMutex m_mutex;
  int32_t m_data_len;
  Block* m_head;
  Block* m_tail;
  int m_blocks;
  struct iovec m_iov[kBlockCount + 1];
  CSock* m_stream;
  int m_kind;
  CNetHandler* m_owner;
  bool m_failed;
  std::map<int, int32_t> m_spaceWaiters;
  std::list<int> m_drainWaiters;
  int m_notifyId;
};

}  // namespace NetFramework
}  // namespace Zolva
