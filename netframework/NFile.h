// A file kept in buffer slots of up to 128 KiB, each tied to a file offset.
// File threads write the slots that wait for writing (front to back) and fill
// the slots that wait for reading, and tell the owner by message. Does not
// own the file object.
#pragma once

#include <cstdint>
#include <memory>

#include "infra/infra3/Mutex.h"
#include "netframework/FileBufferPool.h"
#include "netframework/NetHandler.h"

namespace Zolva {
namespace Infra {
class CLfsFile;
}
namespace NetFramework {

// Messages to the owner (attachment 0).
enum {
  NFILE_MSG_WRITTEN = 6,  // a write-back finished and a writer was waiting
  NFILE_MSG_READ = 7,     // a read finished and a reader was waiting
  NFILE_MSG_FAILED = 8,   // reading or writing the file failed
};

class CNFile : public CNetHandler {
 public:
  enum { SLOT_IDLE = 0, SLOT_READ = 1, SLOT_WRITE = 2, SLOT_WRITE_RELEASE = 3 };

  struct Slot {
    Infra::CMutex mutex;
    uint8_t queued = 0;
    int32_t state = SLOT_IDLE;
    int64_t offset = -1;
    int32_t reqLen = 0;
    int32_t dataLen = 0;
    uint8_t busy = 0;
    uint8_t eof = 0;
    CFileBufferPool::Node* node = nullptr;
    char* buffer = nullptr;
  };

  CNFile(Infra::CLfsFile* file, int ownerId, int slotCount);

  // 1 when it ran, 0 when another write-back runs or the file failed.
  int WriteBack(int a, int b);
  // 1 when it ran to its end, 0 when the file failed.
  int ReadFill();

  int SlotCount() const { return m_slotCount; }
  Slot& GetSlot(int i) { return m_slots[i]; }
  // Marks a slot for reading len bytes at offset (takes a buffer on the run).
  void MarkRead(int i, int64_t offset, int32_t len);
  // Marks a slot holding dataLen bytes for writing at offset; release gives
  // the buffer back after the write.
  void MarkWrite(int i, int64_t offset, const void* data, int32_t dataLen, bool release);
  void SetReadWaiter(bool on);
  void SetWriteWaiter(bool on);
  void SetReadFlag(bool on);

  int handle_close(CNetHandler*) override;

 private:
  ~CNFile() override;
  void resetSlot(Slot& s, bool giveBack);

  Infra::CLfsFile* m_file;
  int m_ownerId;
  int m_slotCount;
  std::unique_ptr<Slot[]> m_slots;
  Infra::CMutex m_writeMutex;
  uint8_t m_writeBack;
  Infra::CMutex m_readMutex;
  uint8_t m_reading;
  Infra::CMutex m_waiterMutex;
  uint8_t m_readWaiter;
  uint8_t m_writeWaiter;
};

}  // namespace NetFramework
}  // namespace Zolva
