// Media receive handlers: each pulls media from a list of receivers at a
// fixed period on one pool thread pinned to one processor. The reactor start
// creates two pools (periods 20 ms and 40 ms); a handler runs its loop from
// the first message it gets until its last receiver is removed. Owns the
// receivers in its list (closes them when it removes them).
#pragma once

#include <cstdint>
#include <vector>

#include "infra/infra3/Mutex.h"
#include "netframework/NetHandler.h"

namespace Zolva {
namespace NetFramework {

class CMediaStreamReceiver;

// Messages of the receive loop (attachment 0).
enum {
  MEDIA_RECV_MSG_EXCEPTION = 2,  // a receive step failed
  MEDIA_RECV_MSG_REMOVED = 5,    // the receiver was removed from its handler
};

class CMediaRecvHandler : public CNetHandler {
 public:
  static constexpr int kDefaultPeriodUs = 20000;

  // Creates both pools once, m handlers each.
  static void CreatePool(unsigned m);
  // Handler index of pool 0 (20 ms) or 1 (40 ms); null when absent.
  static CMediaRecvHandler* PoolHandler(int pool, unsigned index);
  static unsigned PoolCount(int pool);

  CMediaRecvHandler(unsigned index, int kind, unsigned count, int periodUs);

  // Links the receiver at the list's tail; the handler owns it from now on.
  void AttachReceiver(CMediaStreamReceiver* r);
  int Number();
  int64_t ScheduleBase() const { return m_base; }
  // Re-aligns the pacing grid for the clock value now.
  void Realign(int64_t now);

  int handle_message(int from_id, int msg, int attach) override;
  int handle_close(CNetHandler* handler) override;

 private:
  ~CMediaRecvHandler() override;
  void removeLocked(CMediaStreamReceiver* prev, CMediaStreamReceiver* r);

  int64_t m_base;
  unsigned m_index;
  int m_kind;
  unsigned m_count;
  int64_t m_cycle;
  int m_period;
  CMediaStreamReceiver* m_first;
  CMediaStreamReceiver* m_last;
  Infra::CMutex m_listMutex;
  int m_number;
};

class CMediaStreamReceiver : public CNetHandler {
 public:
  enum { STATE_REMOVE = 0, STATE_ATTACHED = 1, STATE_ACTIVE = 2 };

  CMediaStreamReceiver();

  virtual int receive_mode0();
  // A media position in scale units; <= 0 ends the step.
  virtual int64_t receive_mode1();
  virtual int receive_mode2();

  // One receive step; negative results tell the notify id (message 2).
  int64_t do_receive();

  void SetMode(int mode) { m_mode = mode; }
  void SetScale(float scale) { m_scale = scale; }
  void SetNotifyId(int id) { m_notifyId = id; }
  void SetState(int state);
  int GetState();
  void SetOffset(int64_t us) { m_offset = us; }
  int Budget() const { return m_budget; }

  int handle_close(CNetHandler* handler) override;

 protected:
  ~CMediaStreamReceiver() override;

 private:
  friend class CMediaRecvHandler;
  int m_notifyId;
  int m_mode;
  int64_t m_firstPos;
  int64_t m_start;
  int64_t m_elapsed;
  int64_t m_offset;
  int m_budget;
  float m_scale;
  Infra::CMutex m_mutex;
  CMediaStreamReceiver* m_next;
  int m_state;
};

}  // namespace NetFramework
}  // namespace Zolva
