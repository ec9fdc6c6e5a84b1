// An encoder bridge registered as the component "NetAutoAdaptor::NAAVideoEnc"
// for the client "Local", so that encoder adjustment can run in tests.
#pragma once

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "infra/component/ComponentModule.h"
#include "infra/infra3/Version.h"
#include "netautoadaptor/encodeadjust/INAAVideoEnc.h"

namespace Zolva {
namespace NetAutoAdaptor {
namespace Testing {

class FakeVideoEnc : public INAAVideoEnc {
public:
    FakeVideoEnc()
    {
        rangeMin.bitRate = 500;
        rangeMin.frameRate = 1;
        rangeMax.bitRate = 4000;
        rangeMax.frameRate = 25;
        current = rangeMax;
    }
    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("FakeVideoEnc", 1, 0, 0, "", __DATE__); }

    bool getTemporaryFormat(VideoFormat& format) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        format = current;
        return true;
    }
    bool setTemporaryFormat(const VideoFormat& format) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = format;
        sets.push_back(format);
        return true;
    }
    bool restorePresetFormat() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = rangeMax;
        ++restores;
        return true;
    }
    bool getFormatRange(VideoFormat& min, VideoFormat& max) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        min = rangeMin;
        max = rangeMax;
        return true;
    }

    size_t setCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sets.size();
    }
    VideoFormat lastSet()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sets.empty() ? VideoFormat() : sets.back();
    }
    int restoreCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return restores;
    }

    std::mutex mutex;
    VideoFormat rangeMin, rangeMax, current;
    std::vector<VideoFormat> sets;
    int restores = 0;
};

// One shared bridge per channel and stream, kept by the factory.
class FakeVideoEncFactory : public INAAVideoEnc::IFactory {
public:
    FakeVideoEncFactory()
    {
        Component::initComponentFramework();
        registerFactory(INAAVideoEnc::iid());
    }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int channel, int stream) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        FakeVideoEnc*& enc = m_bridges[{channel, stream}];
        if (enc == nullptr) {
            enc = new FakeVideoEnc;
            enc->addRef();  // the factory's own reference
        }
        return enc;
    }
    FakeVideoEnc* bridge(int channel, int stream)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_bridges.find({channel, stream});
        return it == m_bridges.end() ? nullptr : it->second;
    }

private:
    std::mutex m_mutex;
    std::map<std::pair<int, int>, FakeVideoEnc*> m_bridges;
};

}  // namespace Testing
}  // namespace NetAutoAdaptor
}  // namespace Zolva
