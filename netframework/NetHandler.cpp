#include "netframework/NetHandler.h"

#include <atomic>

#include "infra/infra3/Mutex.h"
#include "netframework/NetLog.h"
#include "netframework/NetThread.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace NetFramework {

namespace {
const uint16_t kAlive = 0x1219;
const uint16_t kClosed = 0x8012;
}  // namespace

struct CNetHandler::Internal {
  std::atomic<uint16_t> magic{kAlive};
  int processing = 0;
  Infra::CMutex processingMutex;
  int id = 0;
  Infra::CMutex stateMutex;
};

CNetHandler::CNetHandler() : m_internal(new Internal) { m_internal->id = CNetThread::RegisterHandler(this); }

CNetHandler::~CNetHandler() {
  if (m_internal->magic != kClosed)
    netAssertFailed("__m_magic == 0x8012", __PRETTY_FUNCTION__, __FILE__, __LINE__);
  CNetThread::ForgetClosing(this, m_internal->id);
  delete m_internal;
  m_internal = nullptr;
}

int CNetHandler::handle_input(int) { return -1; }
int CNetHandler::handle_output(int) { return -1; }
int CNetHandler::handle_exception(int) { return -1; }
int CNetHandler::handle_input_timeout(int) { return -1; }
int CNetHandler::handle_output_timeout(int) { return -1; }
int CNetHandler::handle_exception_timeout(int) { return -1; }
int64_t CNetHandler::handle_timeout(int) { return -1; }
int CNetHandler::handle_close(CNetHandler*) { return -1; }
int CNetHandler::handle_message(int, int, int) { return -1; }

void CNetHandler::Close() {
  {
    Infra::CGuard g(m_internal->stateMutex);
    if (m_internal->magic != kAlive) return;
    m_internal->magic = kClosed;
  }
  CNetThread::CloseHandler(this);
}

int CNetHandler::RegisterSock(CSock& sock, int mask, int timeout_us) {
  Infra::CGuard g(m_internal->stateMutex);
  if (m_internal->magic != kAlive || sock.GetHandle() < 0) return -1;
  return CNetThread::RegisterSock(this, sock, mask, timeout_us);
}

int CNetHandler::RemoveSock(CSock& sock, int mask) { return CNetThread::RemoveSock(sock, mask); }

int CNetHandler::UnregisterSock(CSock& sock) { return CNetThread::UnregisterSock(this, sock); }

int CNetHandler::SetTimer(int64_t interval_us) {
  Infra::CGuard g(m_internal->stateMutex);
  if (m_internal->magic != kAlive) return -1;
  return CNetThread::SetTimer(this, interval_us);
}

void CNetHandler::DestroyTimer(int id) { CNetThread::DestroyTimer(this, id); }

int CNetHandler::Notify(int to_id, int msg, int attach) {
  return CNetThread::Notify(m_internal->id, to_id, msg, attach);
}

int CNetHandler::GetID() const { return m_internal->id; }

bool CNetHandler::IsProcessing() { return CNetThread::HandlerBusy(this); }

int CNetHandler::countedCalls() {
  Infra::CGuard g(m_internal->processingMutex);
  return m_internal->processing;
}

void CNetHandler::SetProcessState(bool on) {
  bool idleAndClosing;
  {
    Infra::CGuard g(m_internal->processingMutex);
    m_internal->processing += on ? 1 : -1;
    idleAndClosing = m_internal->processing == 0 && m_internal->magic == kClosed;
  }
  // A close request waits for the handler to go idle; let the poller look at
  // it now rather than at its next time-out.
  if (idleAndClosing) CNetThread::WakeUp();
}

}  // namespace NetFramework
}  // namespace Zolva
