// COperation: base of every DVRIP command handler. Holds the handler's
// connection, the message of the current dispatch, the request header and
// one reply header, and runs the step sequence start -> authority check ->
// after-check -> command -> stop through its state word. The reply helpers
// hand bytes to the connection's send chain and never wait.
//
// One handler per class and connection, made on the first command of its
// class and deleted with the connection; handlers run on the network
// service thread (their reply helpers may also run on a handler's own
// worker thread).
#pragma once

#include <cstdint>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/DvripHeader.h"

namespace Zolva {
namespace Component {
struct ComSelChannelInfo;
}

namespace DVRIP {

struct conn;
class CUserHelper;

// The message holder the dispatcher gives a handler: six words and a copy
// of the received bytes (the request header first).
struct ProcMsg {
    int32_t words[6] = {0, 0, -1, -1, -1, 0};
    CABuffer cabProcMsgBuf;
};

class COperation {
public:
    enum State : int32_t {
        stateNew = 101,
        stateStarted = 102,
        stateAllowed = 103,
        stateCommand = 1,
        stateFinished = -1,
        stateStopped = -100,
    };

    // A step that leaves the state as it was is run again by the
    // dispatcher; after this many steps for one message it is stopped.
    static constexpr int maxStepsPerMessage = 1000;

    COperation();
    virtual ~COperation();

    COperation(const COperation&) = delete;
    COperation& operator=(const COperation&) = delete;

    // Stores the holder when given, then runs the step of the current state.
    virtual int Do(ProcMsg* msg);
    virtual int OnOpReserved1() { return 0; }
    virtual int OnOpReserved2() { return 0; }
    virtual int Reset();
    virtual int OnOpStStart();
    // The base lets every message through; handlers run CAuthorityChecker.
    virtual int OnOpStCheckAuthority();
    virtual int OnOpStEndDataSafe() = 0;
    virtual int OnOpStStop();

    void setState(int32_t state) { m_state = state; }
    int32_t getState() const { return m_state; }
    conn* getConn() const { return m_OprConn; }

    // -1 without a connection, else the send chain's result for one record
    // on the control queue.
    int SendBackMessage(int32_t word, const void* data, uint32_t length, int32_t unused1 = 0, int32_t unused2 = 0);
    int SendBackHead(int32_t word, const void* header, int32_t unused = 0, int32_t timeout = 500000);
    int SendRaw(int32_t word, const void* data, uint32_t length, int32_t unused = 0);
    // 0 whatever became of the chain.
    int SendChain(tagMsgHdr* chain);
    // 1 when the media queue holds more than 102400 bytes.
    int MediaBacklogFull();
    int FreeSendSlots();
    // The session user of the connection; null when there is none.
    CUserHelper* GetOperator(int32_t unused = 0);
    // The selection of a component lookup made on behalf of the login of
    // this connection (channel -1, no sub-class, the login's client id; -1
    // before a login): calls through the result make that login's client
    // the thread's current client, so a compact knows who calls.
    Component::ComSelChannelInfo loginSelection() const;

    // Fills m_sendHead with a reply code, the version byte and the length.
    void fillReplyHead(uint8_t code, uint32_t extLength = 0);

protected:
    conn* m_OprConn;
    ProcMsg* m_pMsg;
    int32_t m_nFlag;
    uint8_t* m_pDVRIPHead;
    uint8_t m_sendHead[kDvripHeaderSize];
    int32_t m_state;
};

}  // namespace DVRIP
}  // namespace Zolva
