#include "netframework/StreamSender.h"

#include <string.h>

#include <new>
#include <typeinfo>

#include "infra/infra3/Ticks.h"
#include "netframework/ConsoleOutput.h"
#include "netframework/FuncBox.h"
#include "netframework/NetLog.h"
#include "netframework/SockStream.h"
#include "netframework/SslStream.h"

namespace Zolva {
namespace NetFramework {

CThrottledStream::CThrottledStream(uint32_t budget, CSockStream* stream)
    : CSock(-1, SOCK_KIND_THROTTLED),
      m_budget(budget),
      m_sent(0),
      m_windowStart(Infra::getCurrentMilliSecond()),
      m_stream(stream) {
  if (stream) m_handle = stream->GetHandle();
}

CThrottledStream::~CThrottledStream() { m_handle = -1; }

int CThrottledStream::Close() {
  m_handle = -1;
  return 0;
}

int CThrottledStream::Send(const char* bytes, uint32_t length) {
  uint64_t now = Infra::getCurrentMilliSecond();
  if (now - m_windowStart > 1000) {
    m_windowStart = now;
    m_sent = 0;
  }
  if (m_sent >= m_budget) return 0;
  uint64_t room = m_budget - m_sent;
  if (length > room) length = static_cast<uint32_t>(room);
  int n = m_stream ? m_stream->Send(bytes, length) : static_cast<int>(length);
  if (n > 0) m_sent += static_cast<uint64_t>(n);
  return n;
}

int CThrottledStream::WriteV(const struct iovec* items, int count) {
  if (items == nullptr) return -1;
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t want = static_cast<uint32_t>(items[i].iov_len);
    int n = Send(static_cast<const char*>(items[i].iov_base), want);
    if (n < 0) return n;
    sum += n;
    if (static_cast<uint32_t>(n) < want) break;
  }
  return sum;
}

CStreamSender* CStreamSender::Create() { return new (std::nothrow) CStreamSender(); }

CStreamSender::CStreamSender()
    : m_data_len(0),
      m_head(nullptr),
      m_tail(nullptr),
      m_blocks(0),
      m_iov(),
      m_stream(nullptr),
      m_kind(CSock::SOCK_KIND_PLAIN),
      m_owner(nullptr),
      m_failed(false),
      m_notifyId(0) {}

CStreamSender::~CStreamSender() = default;

int CStreamSender::Attach(CNetHandler* owner, CSock* stream) {
  if (owner == nullptr || stream == nullptr) return -1;
  int kind = stream->GetType();
  bool ok = (kind == CSock::SOCK_KIND_STREAM && dynamic_cast<CSockStream*>(stream)) ||
            (kind == CSock::SOCK_KIND_SSL && dynamic_cast<CSslStream*>(stream)) ||
            (kind == CSock::SOCK_KIND_THROTTLED && dynamic_cast<CThrottledStream*>(stream));
  if (!ok) return -1;
  Infra::CGuard g(m_mutex);
  int r = owner->RegisterSock(*stream, 0, 0);
  m_owner = owner;
  m_stream = stream;
  m_kind = kind;
  m_failed = false;
  return r;
}

void CStreamSender::SetNotifyId(int id) {
  Infra::CGuard g(m_mutex);
  m_notifyId = id;
}

int32_t CStreamSender::DataLen() {
  Infra::CGuard g(m_mutex);
  return m_data_len;
}

int CStreamSender::BlockCount() {
  Infra::CGuard g(m_mutex);
  return m_blocks;
}

int CStreamSender::sendDirect(const char* bytes, uint32_t length) {
  switch (m_kind) {
    case CSock::SOCK_KIND_STREAM:
      return static_cast<CSockStream*>(m_stream)->Send(bytes, length);
    case CSock::SOCK_KIND_SSL:
      return static_cast<CSslStream*>(m_stream)->Send(bytes, static_cast<int>(length));
    case CSock::SOCK_KIND_THROTTLED:
      return static_cast<CThrottledStream*>(m_stream)->Send(bytes, length);
    default:
      return 0;
  }
}

int CStreamSender::writeV(const struct iovec* items, int count) {
  switch (m_kind) {
    case CSock::SOCK_KIND_STREAM:
      return static_cast<CSockStream*>(m_stream)->WriteV(items, count);
    case CSock::SOCK_KIND_SSL:
      return static_cast<CSslStream*>(m_stream)->WriteV(items, count);
    case CSock::SOCK_KIND_THROTTLED:
      return static_cast<CThrottledStream*>(m_stream)->WriteV(items, count);
    default:
      return -1;
  }
}

int CStreamSender::Put(const char* bytes, uint32_t length) {
  if (g_streamSenderPrint)
    ConsolePrintf("%s, object:%p, class:%s, put len:%d, strem:%p, fd:%d\n", "Zolva::NetFramework::CStreamSender::Put",
                  (void*)this, typeid(*this).name(), static_cast<int>(length), (void*)m_stream,
                  m_stream ? m_stream->GetHandle() : -1);
  // Callers hand over pieces of at most BUF_SIZE; a larger put can never fit.
  if (bytes == nullptr || length > static_cast<uint32_t>(BUF_SIZE)) return -1;
  Infra::CGuard g(m_mutex);
  if (m_stream == nullptr) {
    NF_LOG_OBJ(NetLogError, "%s : put before attach\n", __func__);
    return -1;
  }
  // Once the stream failed nothing more goes out; accepting bytes would only
  // hide the failure from the caller.
  if (m_failed) return -1;
  if (m_data_len > 0) {
    if (static_cast<uint32_t>(BUF_SIZE - m_data_len) < length) return -1;
    AppendData(bytes, length, 0);
    return 0;
  }
  int n = sendDirect(bytes, length);
  if (n < 0) {
    report_exception();
    return -1;
  }
  if (static_cast<uint32_t>(n) >= length) return 0;
  AppendData(bytes, length, static_cast<uint32_t>(n));
  m_owner->RegisterSock(*m_stream, CNetHandler::WRITE_MASK, 0);
  return 0;
}

void CStreamSender::AppendData(const char* bytes, uint32_t length, uint32_t alreadySent) {
  NF_ASSERT(length > alreadySent);
  if (m_head == nullptr) {
    Block* b = new Block;
    b->rd = b->wr = 0;
    b->next = b->prev = nullptr;
    m_head = m_tail = b;
    m_blocks = 1;
  }
  uint32_t left = length - alreadySent;
  const char* p = bytes + alreadySent;
  m_data_len += static_cast<int32_t>(left);
  while (left > 0) {
    if (m_tail->wr == kBlockSize) {
      if (m_tail->next == nullptr) {
        Block* b = new Block;
        b->rd = b->wr = 0;
        b->next = nullptr;
        b->prev = m_tail;
        m_tail->next = b;
        ++m_blocks;
      }
      m_tail = m_tail->next;
      m_tail->rd = m_tail->wr = 0;
    }
    uint32_t room = static_cast<uint32_t>(kBlockSize - m_tail->wr);
    uint32_t n = left < room ? left : room;
    memcpy(m_tail->data + m_tail->wr, p, n);
    m_tail->wr += static_cast<int>(n);
    p += n;
    left -= n;
  }
}

void CStreamSender::ConsumeSent(int count) {
  while (count > 0) {
    int unsent = m_head->wr - m_head->rd;
    if (count < unsent) {
      m_head->rd += count;
      m_data_len -= count;
      return;
    }
    count -= unsent;
    m_data_len -= unsent;
    m_head->rd = m_head->wr = 0;
    if (m_head == m_tail) {
      NF_ASSERT(m_data_len == 0);
      return;
    }
    // The emptied head goes behind the last spare block.
    Block* b = m_head;
    m_head = b->next;
    m_head->prev = nullptr;
    Block* last = m_tail;
    while (last->next) last = last->next;
    last->next = b;
    b->prev = last;
    b->next = nullptr;
  }
}

void CStreamSender::NotifyWaiters() {
  int32_t space = BUF_SIZE - m_data_len;
  for (auto& w : m_spaceWaiters) {
    if (w.second > 0 && w.second <= space) {
      Notify(w.first, STREAM_SENDER_MSG_SPACE, space);
      w.second = -1;
    }
  }
  if (m_data_len == 0) {
    while (!m_drainWaiters.empty()) {
      Notify(m_drainWaiters.front(), STREAM_SENDER_MSG_DRAINED, 0);
      m_drainWaiters.pop_front();
    }
  }
}

void CStreamSender::WaitSpace(int handlerId, int32_t bytes) {
  Infra::CGuard g(m_mutex);
  m_spaceWaiters[handlerId] = bytes;
  NotifyWaiters();
}

void CStreamSender::WaitDrain(int handlerId) {
  Infra::CGuard g(m_mutex);
  m_drainWaiters.push_back(handlerId);
  NotifyWaiters();
}

void CStreamSender::report_exception() {
  m_failed = true;
  if (m_notifyId == 0) return;
  NF_LOG_OBJ(NetLogError, "%s : CStreamSender socket exception! fd: %d\n", __func__,
             m_stream ? m_stream->GetHandle() : -1);
  Notify(m_notifyId, STREAM_SENDER_MSG_EXCEPTION, 0);
}

int CStreamSender::handle_output(int handle) {
  Infra::CGuard g(m_mutex);
  if (m_stream == nullptr) return -1;
  if (g_streamSenderPrint)
    ConsolePrintf("%s, object:%p, class:%s, put len:%d, strem:%p, fd:%d\n",
                  "Zolva::NetFramework::CStreamSender::handle_output", (void*)this, typeid(*this).name(),
                  static_cast<int>(m_data_len), (void*)m_stream, m_stream->GetHandle());
  if (handle != m_stream->GetHandle()) {
    // A write event that raced with the owner closing or swapping its stream.
    NF_LOG_OBJ(NetLogError, "%s : handle %d is not the stream's %d\n", __func__, handle, m_stream->GetHandle());
    return -1;
  }
  bool failed = m_failed;
  if (m_data_len > 0 && !failed) {
    int index = 0;
    for (Block* b = m_head;; b = b->next) {
      m_iov[index].iov_base = b->data + b->rd;
      m_iov[index].iov_len = static_cast<size_t>(b->wr - b->rd);
      ++index;
      if (b == m_tail) break;
    }
    int n = writeV(m_iov, index);
    if (n < 0) {
      NF_LOG_OBJ(NetLogError, "%s : StreamSender:%p, class:%s, socket exception! fd: %d\n", __func__, (void*)this,
                 typeid(*this).name(), handle);
      report_exception();
      failed = true;
    } else if (n > 0) {
      ConsumeSent(n);
      NotifyWaiters();
    }
  }
  if (m_data_len == 0 || failed) m_owner->RemoveSock(*m_stream, CNetHandler::WRITE_MASK);
  return 0;
}

CSock* CStreamSender::Detach() {
  Infra::CGuard g(m_mutex);
  if (m_stream && m_owner) m_owner->RemoveSock(*m_stream, CNetHandler::WRITE_MASK);
  return m_stream;
}

int CStreamSender::handle_close(CNetHandler*) {
  { Infra::CGuard g(m_mutex); }
  for (Block* b = m_head; b;) {
    Block* n = b->next;
    delete b;
    b = n;
  }
  m_head = m_tail = nullptr;
  m_stream = nullptr;
  m_kind = CSock::SOCK_KIND_PLAIN;
  m_owner = nullptr;
  delete this;
  return 0;
}

}  // namespace NetFramework
}  // namespace Zolva
