// CDevVideoInputService: the JSON-RPC service "devVideoInput" of the group
// "media". One object per session; it holds the video inputs the session's
// client made ("factory.instance") and passes size, colour, cover, focus,
// iris and fish-eye requests to them. Seventeen methods also take
// ".params.channel" and then work on that channel's input for the one call.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "app/local/IDevVideoIn.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Media {
namespace MediaSvr {

class CDevVideoInputService
    : public RPCServer::TRpcService<CDevVideoInputService, IDevVideoIn, RPCServer::Binding::object> {
public:
    CDevVideoInputService();

    // Rows that make one call without parameters and answer its bool.
    template <bool (IDevVideoIn::*Op)()>
    void call(Call& c);
    // Rows whose operation fills "params".<Key> and answers the bool.
    template <bool (IDevVideoIn::*Op)(Json::Value&), const char* Key>
    void fill(Call& c);
    // Rows whose operation yields one integer, answered as "params".<Key>
    // when it succeeds.
    template <bool (IDevVideoIn::*Op)(int&), const char* Key>
    void value(Call& c);
    // getCoverCount and getTitleCount: "params"."count" also on failure.
    template <bool (IDevVideoIn::*Op)(int&)>
    void count(Call& c);
    // Rows that call nothing: "result" false.
    void nothing(Call& c);

    void getMaxSize(Call& c);
    void adjustFocus(Call& c);
    void getCapsEx(Call& c);
    void testSyncPhaseBright(Call& c);
    void adjustFocusContinuously(Call& c);
    void setColor(Call& c);
    void getMaxFrameRate(Call& c);
    void setCover(Call& c);
    void setBackgroundColor(Call& c);
    void ptz(Call& c);
    void getCurrentWindow(Call& c);
    void setCurrentWindow(Call& c);
    void enableAutoIris(Call& c);
    void adjustIris(Call& c);
    void focusRegion(Call& c);
    void setFishEyeEPtz(Call& c);
    void getFishEyeWinInfo(Call& c);
    void setVideoSource(Call& c);
    void getDenoiseInfo(Call& c);
    void setFishEyeOverlay(Call& c);
};

} // namespace MediaSvr
} // namespace Media
} // namespace Zolva
