// CLiveFeed: the one consumer that the live viewers of a channel and stream
// type share. The channel's stream source ("StreamSource" of
// "Local.MediaRealStream") holds a few consumer slots; the feed takes one of
// them while it has viewers and hands every frame on to each viewer, in the
// order they joined, on the source's delivery thread.
//
// A channel serves as many viewers, over all its stream types, as the DVRIP
// connection limit ("MaxConnections") allows; a viewer beyond it, or one
// whose stream cannot be started, is refused, and its caller answers with
// the live-view refusal. Feeds are made on first need and kept until the
// process ends; join and leave may come from any thread.
#pragma once

#include <cstddef>

#include "app/capture/IStreamSource.h"

namespace Zolva {
namespace DVRIP {

class CLiveFeed {
public:
    using Viewer = Stream::IStreamSource::Proc;

    // Most viewers of one channel, whatever the connection limit says.
    static constexpr int kMaxViewers = 1024;

    // The feed of a channel and stream type (both at least 0).
    static CLiveFeed* of(int channel, int streamType);

    // Adds a viewer and starts the source for the first one. False when the
    // channel serves its limit already, the channel has no source or the
    // source does not start; a viewer already there stays, true.
    bool join(const Viewer& viewer);
    // Removes a viewer; once it returns, the viewer is not running on the
    // delivery thread and is not called again. The last one stops the
    // source. False when the viewer was not there.
    bool leave(const Viewer& viewer);

    int viewers();
    // Viewers of every stream type of a channel.
    static int channelViewers(int channel);

    CLiveFeed(const CLiveFeed&) = delete;
    CLiveFeed& operator=(const CLiveFeed&) = delete;

private:
    struct Internal;
    CLiveFeed(int channel, int streamType);
    ~CLiveFeed();

    void onFrame(Stream::CMediaFrame& frame);

    Internal* m_internal;
};

}  // namespace DVRIP
}  // namespace Zolva
