// CNAAVideoEncIntra: the built-in encoder bridge of the encode adjusters.
// Reads the allowed range from the "Encode" configuration table and the
// encoder capabilities, and reads and writes the encoder's temporary format
// through the device's video-encoder interface. One per channel and stream,
// shared by every adjuster of that source (a keyed singleton).
#pragma once

#include "infra/component/ComPtr.h"
#include "netautoadaptor/encodeadjust/INAAVideoEnc.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Media {
class IDevVideoEnc;
class IEncode;
}  // namespace Media
namespace Manager {
class IConfigManager;
}

namespace NetAutoAdaptor {

class CNAAVideoEncIntra : public INAAVideoEnc {
public:
    struct STag {};
    struct SKey {
        int channel;
        int stream;
        bool operator==(const SKey& other) const { return channel == other.channel && stream == other.stream; }
    };

    // The bridge of (channel, stream), made and initialised on first
    // request; empty when it cannot be initialised.
    static Component::TComPtr<INAAVideoEnc> acquire(int channel, int stream);

    explicit CNAAVideoEncIntra(const SKey& key);
    ~CNAAVideoEncIntra() override;

    const SKey& key() const { return m_key; }
    bool init();

    void destroy() override;
    Infra::CVersion getVersion() override;
    bool getTemporaryFormat(VideoFormat& format) override;
    bool setTemporaryFormat(const VideoFormat& format) override;
    bool restorePresetFormat() override;
    bool getFormatRange(VideoFormat& min, VideoFormat& max) override;

    // "BitRate" and "FPS" of an encoder format object.
    bool videoFmtJsonToArgs(const Json::Value& value, VideoFormat& format);

private:
    Component::TComPtr<Media::IDevVideoEnc> m_videoEnc;
    Component::TComPtr<Manager::IConfigManager> m_configMgr;
    Component::TComPtr<Media::IEncode> m_encode;
    Json::Value* m_lastFormat;
    SKey m_key;
    bool m_initialised = false;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
