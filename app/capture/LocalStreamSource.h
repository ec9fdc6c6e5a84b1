// Local::CLocalStreamSource: the producer of a local video channel's live
// stream. Ties the channel's capture, its software encoder and a
// parse-and-pack step together and hands every finished ZVAV frame to the
// attached stream procedures, on the encoder thread. Keeps the capture and
// the encoder in step with the channel's entry of "DevVideoIn" for its
// whole life.
//
// Idle (no threads) while no procedure is attached: the first start starts
// the encoder and the capture, the stop that removes the last procedure
// stops both. Holds its capture and encoder (shared per channel by their
// factories); owns its parser and packager.
#pragma once

#include <memory>

#include "app/capture/IDevVideoCapture.h"
#include "app/capture/IDevVideoEncoder.h"
#include "app/capture/IStreamSource.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Stream {
class CMediaFrame;
}

namespace Local {

class ILiveStreamParser;
class ILiveStreamPackager;

class CLocalStreamSource : public Stream::IStreamSource, public Device::IPacketReceiver
{
public:
    CLocalStreamSource(int channel, int streamType);
    ~CLocalStreamSource() override;

    void destroy() override;
    Infra::CVersion getVersion() override;

    bool start(Proc proc) override;
    bool stop(Proc proc) override;
    bool isBusy() override;

    // Observer of "DevVideoIn" (the options word is not used).
    void onVideoInConfig(const Json::Value& table, int& options);

    // The frame rate of a "DevVideoIn" entry: "Framerate", else 25.
    static int frameRateOf(const Json::Value& entry);

private:
    void onCaptureData(int width, int height, Memory::CPacket& picture);
    void onEncodeData(Memory::CPacket& packet);

    Infra::TSignal1<Stream::CMediaFrame&> m_procs;
    const int m_channel;
    const int m_streamType;
    Component::TComPtr<Device::IDevVideoCapture> m_capture;
    Component::TComPtr<Device::IDevVideoEncoder> m_encoder;
    std::unique_ptr<ILiveStreamParser> m_parser;
    std::unique_ptr<ILiveStreamPackager> m_packager;
    // Serialises start and stop (they come from the media sessions' threads).
    Infra::CMutex m_runMutex;
    bool m_observing = false;
};

} // namespace Local
} // namespace Zolva
