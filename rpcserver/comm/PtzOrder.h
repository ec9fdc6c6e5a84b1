// Ordered execution of sequenced PTZ requests. A request carrying ".seq"
// belongs to the group seq >> 8 and is ordered within it by seq & 0xFF
// (a number near 0 counts as later than one near 255). COrderHelper keeps
// the last 16 requests of a group sorted, executes each new one at once,
// and after a start or move executes again the first stop already queued
// behind it, so a stop that overtook its move still ends that move.
//
// Helpers belong to one service object and one group (COrderBook): a
// session never runs another session's requests, and a service removes its
// helpers when it ends. COrderBook's mutex is held for a whole push,
// component calls included, so sequenced requests run one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <json/value.h>

#include "infra/infra3/Mutex.h"
#include "infra/memory/Packet.h"

namespace Zolva {
namespace RPCServer {

// Whether the low sequence byte a comes before b.
bool isSeqBefore(unsigned int a, unsigned int b);

struct ReqSeqNode {
    unsigned int seq = 255;
    Json::Value request;
    Memory::CPacket data;
    bool isStart = false;
};

// A fixed queue of 16 nodes, the ones in use at its end, earliest first.
class SequeueWrapper {
public:
    static constexpr int m_max_size = 16;
    // The node's final position, or -1 when the queue is full and the node
    // comes before the earliest one.
    int insert(const ReqSeqNode& node);
    const ReqSeqNode& at(int index) const;
    int count() const { return m_count; }

private:
    ReqSeqNode m_queue[m_max_size];
    int m_count = 0;
};

class COrderHelper {
public:
    typedef std::function<bool(const Json::Value& request, const Memory::CPacket& data, bool isStart)> Callback;

    COrderHelper(Callback callback, uint64_t now);
    COrderHelper(const COrderHelper&) = delete;
    COrderHelper& operator=(const COrderHelper&) = delete;

    bool push(unsigned int seq8, const Json::Value& request, bool isStart, const Memory::CPacket& data, uint64_t now);
    // Idle for more than 30000 ms.
    bool isStale(uint64_t now) const;
    const SequeueWrapper& queue() const { return *m_queue; }

private:
    Callback m_callback;
    std::unique_ptr<SequeueWrapper> m_queue;
    uint64_t m_last;
};

// The helpers of every service object: moves and stops in one map,
// start and stop actions in the other.
class COrderBook {
public:
    enum Kind { moves, actions };
    typedef uint64_t (*Clock)();

    explicit COrderBook(Clock clock);
    ~COrderBook();

    // Pushes the request into the helper of (owner, seq >> 8) in the map of
    // that kind, made with `callback` when there is none.
    bool push(Kind kind, const void* owner, uint32_t seq, const Json::Value& request, bool isStart,
              const COrderHelper::Callback& callback);
    // Deletes the helpers idle for more than 30 s.
    void sweep();
    void onTimer(unsigned int) { sweep(); }
    // Deletes every helper of the owner (a service that ends).
    void forget(const void* owner);
    size_t helpers(Kind kind);

private:
    typedef std::map<std::pair<const void*, uint32_t>, std::unique_ptr<COrderHelper>> Map;
    Map& map(Kind kind) { return kind == moves ? m_moves : m_actions; }

    Clock m_clock;
    Infra::CMutex m_mutex;
    Map m_moves;
    Map m_actions;
};

// The program's book, made on first use with the millisecond clock, and its
// "PTZOrder" timer that sweeps it every 10 s, started then.
COrderBook& ptzOrderBook();

} // namespace RPCServer
} // namespace Zolva
