// Queue of messages between handlers: a ring of nodes that grows and never
// shrinks, so the steady state allocates nothing. Internal to the framework.
#pragma once

#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace NetFramework {

struct NetMsg {
  int from;
  int to;
  int msg;
  int attach;
};

class CMsgList {
 public:
  CMsgList();
  ~CMsgList();
  CMsgList(const CMsgList&) = delete;
  CMsgList& operator=(const CMsgList&) = delete;

  // Appends; returns the new count.
  int Push(const NetMsg& m);
  // Takes the oldest; returns the count before the pop (0 and a zeroed message
  // when empty).
  int Pop(NetMsg& out);
  // Drops every queued message addressed to id; returns the remaining count.
  int RemoveTo(int id);
  int Count();
  int Nodes();

  // The "delivery entry queued" flag, kept under the list's own lock so that
  // a pop and a push racing with the poller can never strand a message.
  // Sets the flag when it is clear and messages wait; true when it did.
  bool ClaimDelivery();
  // Pops the oldest message; the flag stays set (and requeue becomes true)
  // while more messages wait, else it is cleared.
  int PopForDelivery(NetMsg& out, bool& requeue);

 private:
  struct Node {
    NetMsg m;
    Node* next;
    Node* prev;
  };
  void grow();

  int m_count;
  int m_nodes;
  Node* m_read;   // oldest message
  Node* m_write;  // newest message
  bool m_queued;
  Infra::CMutex m_mutex;
};

}  // namespace NetFramework
}  // namespace Zolva
