// CPlayTransSenderService: the JSON-RPC service "PlayTransSender" of the
// group "Func": pushes recorded video through the session's playback
// transmit sender and steers the push (stop, pause, resume, speed, seek).
// Subscribers of the session learn of each push that reached its end mark
// as "client.notifyPlayTransEndMark". Without a sender (this device has
// none) every method but listMethod answers "Invalid Request!".
//
// The sender holds the end-mark procedure exactly while the subscriber list
// is non-empty: attach and detach decide and call the sender one at a time.
// End marks arrive on the sender's thread through the service's gate; the
// service gives its procedure back when it ends with subscribers left.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include <cstdint>
#include <list>
#include <utility>

#include "rpcserver/func/IPlayTransSender.h"
#include "rpcserver/helper/GatedAttachments.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Func {
namespace FuncSvr {

class CPlayTransSenderService
    : public RPCServer::TRpcService<CPlayTransSenderService, Function::IPlayTransSender,
                                    RPCServer::Binding::target> {
public:
    CPlayTransSenderService();
    ~CPlayTransSenderService() override;

    void start(Call& c);
    void stop(Call& c);
    void pause(Call& c);
    void resume(Call& c);
    void setSpeed(Call& c);
    void getSpeed(Call& c);
    void seekBySeconds(Call& c);
    void attachEndMark(Call& c);
    void detachEndMark(Call& c);

    void onNotify(unsigned int token);

private:
    // Rows that pass a token alone.
    bool withToken(Call& c, bool (Function::IPlayTransSender::*op)(unsigned int));
    static bool detachFrom(const Ptr& sender, const int&, const Function::IPlayTransSender::EndMarkProc& proc);

    // The sender's one attachment of onNotify, used once per subscriber;
    // its serial() keeps an attach or detach one at a time, the sender's
    // call included.
    typedef RPCServer::TGatedAttachments<Function::IPlayTransSender::EndMarkProc, Ptr> EndMarks;
    EndMarks m_endMarks{
        gated(&CPlayTransSenderService::onNotify), &CPlayTransSenderService::detachFrom, "PlayTransSender"};
    // The subscribers {proc, request id}, in subscription order; held also
    // while a notification pass sends.
    Infra::CMutex m_listLock;
    std::list<std::pair<uint32_t, uint32_t>> m_subscribers;
};

} // namespace FuncSvr
} // namespace Func
} // namespace Zolva
