#include "netframework/NFile.h"

#include <stdio.h>
#include <string.h>

#include "infra/infra3/File.h"

namespace Zolva {
namespace NetFramework {

CNFile::CNFile(Infra::CLfsFile* file, int ownerId, int slotCount)
    : m_file(file),
      m_ownerId(ownerId),
      m_slotCount(slotCount > 0 ? slotCount : 0),
      m_slots(new Slot[slotCount > 0 ? slotCount : 0]),
      m_writeBack(0),
      m_reading(0),
      m_readWaiter(0),
      m_writeWaiter(0) {}

CNFile::~CNFile() {
  for (int i = 0; i < m_slotCount; ++i) resetSlot(m_slots[i], true);
}

int CNFile::handle_close(CNetHandler*) {
  delete this;
  return 0;
}

void CNFile::resetSlot(Slot& s, bool giveBack) {
  s.offset = -1;
  s.dataLen = 0;
  s.busy = 0;
  s.eof = 0;
  if (giveBack && s.node) {
    CFileBufferPool::Instance().Release(s.node);
    s.node = nullptr;
    s.buffer = nullptr;
  }
}

void CNFile::MarkRead(int i, int64_t offset, int32_t len) {
  Slot& s = m_slots[i];
  Infra::CGuard g(s.mutex);
  s.offset = offset;
  s.reqLen = len;
  s.busy = 1;
  s.eof = 0;
  s.queued = 1;
  s.state = SLOT_READ;
}

void CNFile::MarkWrite(int i, int64_t offset, const void* data, int32_t dataLen, bool release) {
  Slot& s = m_slots[i];
  Infra::CGuard g(s.mutex);
  if (s.node == nullptr) {
    s.node = CFileBufferPool::Instance().Take();
    s.buffer = s.node->buffer;
  }
  if (dataLen < 0) dataLen = 0;
  if (dataLen > CFileBufferPool::kBufferSize) dataLen = CFileBufferPool::kBufferSize;
  if (data && dataLen) memcpy(s.buffer, data, static_cast<size_t>(dataLen));
  s.offset = offset;
  s.dataLen = dataLen;
  s.busy = 1;
  s.queued = 1;
  s.state = release ? SLOT_WRITE_RELEASE : SLOT_WRITE;
}

void CNFile::SetReadWaiter(bool on) {
  Infra::CGuard g(m_waiterMutex);
  m_readWaiter = on;
}

void CNFile::SetWriteWaiter(bool on) {
  Infra::CGuard g(m_waiterMutex);
  m_writeWaiter = on;
}

void CNFile::SetReadFlag(bool on) {
  Infra::CGuard g(m_readMutex);
  m_reading = on;
}

int CNFile::WriteBack(int a, int b) {
  {
    Infra::CGuard g(m_writeMutex);
    if (m_writeBack) return 0;
    m_writeBack = 1;
  }
  // Waiting slots ordered by offset, so the file is written front to back.
  struct Link {
    Slot* slot;
    Link* next;
  };
  std::unique_ptr<Link[]> links(new Link[m_slotCount > 0 ? m_slotCount : 1]);
  Link* list = nullptr;
  int used = 0;
  for (int i = 0; i < m_slotCount; ++i) {
    Slot& s = m_slots[i];
    int state;
    {
      Infra::CGuard g(s.mutex);
      state = s.state;
    }
    if (state != SLOT_WRITE && state != SLOT_WRITE_RELEASE) continue;
    Link* l = &links[used++];
    l->slot = &s;
    if (list == nullptr || (s.offset < list->slot->offset)) {
      l->next = list;
      list = l;
      continue;
    }
    Link* p = list;
    while (p->next && p->next->slot->offset < s.offset) p = p->next;
    l->next = p->next;
    p->next = l;
  }
  for (Link* l = list; l; l = l->next) {
    Slot& s = *l->slot;
    bool ok = m_file && m_file->seek(s.offset, SEEK_SET) >= 0;
    int32_t done = 0;
    while (ok && done < s.dataLen) {
      int64_t n = m_file->write(s.buffer + done, static_cast<uint64_t>(s.dataLen - done));
      // A write that moves nothing would never end the loop.
      if (n <= 0) ok = false;
      else done += static_cast<int32_t>(n);
    }
    if (!ok) {
      Notify(m_ownerId, NFILE_MSG_FAILED, 0);
      Infra::CGuard g(m_writeMutex);
      m_writeBack = 0;
      return 0;
    }
    Infra::CGuard g(s.mutex);
    if (s.state == SLOT_WRITE_RELEASE) resetSlot(s, true);
    else s.busy = 0;
    s.queued = 0;
    s.state = SLOT_IDLE;
  }
  if (a == 1 && b == 0) {
    Infra::CGuard g(m_waiterMutex);
    if (m_writeWaiter) {
      Notify(m_ownerId, NFILE_MSG_WRITTEN, 0);
      m_writeWaiter = 0;
    }
  }
  Infra::CGuard g(m_writeMutex);
  m_writeBack = 0;
  return 1;
}

int CNFile::ReadFill() {
  bool any = false;
  for (int i = 0; i < m_slotCount; ++i) {
    Slot& s = m_slots[i];
    {
      Infra::CGuard g(s.mutex);
      if (s.state != SLOT_READ) continue;
    }
    any = true;
    if (s.node == nullptr) {
      s.node = CFileBufferPool::Instance().Take();
      s.buffer = s.node->buffer;
    }
    int32_t want = s.reqLen;
    if (want < 0) want = 0;
    if (want > CFileBufferPool::kBufferSize) want = CFileBufferPool::kBufferSize;
    if (m_file == nullptr || m_file->seek(s.offset, SEEK_SET) < 0) {
      Notify(m_ownerId, NFILE_MSG_FAILED, 0);
      return 0;
    }
    int32_t got = 0;
    while (got < want) {
      int64_t n = m_file->read(s.buffer + got, static_cast<uint64_t>(want - got));
      if (n < 0) {
        Notify(m_ownerId, NFILE_MSG_FAILED, 0);
        return 0;
      }
      if (n == 0) {
        s.eof = 1;
        break;
      }
      got += static_cast<int32_t>(n);
    }
    s.dataLen = got;
    s.busy = 0;
    Infra::CGuard g(s.mutex);
    s.queued = 0;
    s.state = SLOT_IDLE;
  }
  if (!any) return 1;
  {
    Infra::CGuard g(m_readMutex);
    m_reading = 0;
  }
  Infra::CGuard g(m_waiterMutex);
  if (m_readWaiter) {
    Notify(m_ownerId, NFILE_MSG_READ, 0);
    m_readWaiter = 0;
  }
  return 1;
}

}  // namespace NetFramework
}  // namespace Zolva
