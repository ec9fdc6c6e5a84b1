// A talkback compact for the talk tests: notes what it is asked to do,
// keeps the audio handed to its decoder, and delivers device audio to the
// attached proc as an encoder's thread would, either on the test's call or
// from a thread of its own.
#pragma once

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "dvrip/src/compact/ITalkBackCompact.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/FakeDelivery.h"
#include "infra/memory/Packet.h"

namespace Zolva {
namespace DVRIPTest {

class FakeTalkBack : public TFake<Zolva2ProtocolCompact::ITalkBackCompact> {
public:
    ~FakeTalkBack() override { audio.stopStreaming(); }

    bool init() override
    {
        ++inits;
        return initOk;
    }
    bool setAudioInFormat(int32_t value) override
    {
        format = value;
        return true;
    }
    bool startAudioEnc(Proc p) override
    {
        audio.attach(p);
        ++encStarts;
        return true;
    }
    bool stopAudioEnc(Proc) override
    {
        ++encStops;
        audio.detach();
        return true;
    }
    bool startAudioDec() override
    {
        ++decStarts;
        return decOk;
    }
    bool stopAudioDec() override
    {
        ++decStops;
        return true;
    }
    bool putAudioData(const uint8_t* data, int32_t length) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_played.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        return true;
    }

    // One packet of device audio; false when the device audio is off.
    bool deliver(int value, const std::string& bytes)
    {
        Memory::CPacket packet(bytes.size());
        if (packet.valid())
            std::memcpy(packet.getBuffer(), bytes.data(), bytes.size());
        return audio.deliver(value, packet);
    }
    // A packet every millisecond while the device audio is on.
    void startStreaming()
    {
        audio.startStreaming([this] { return deliver(1, std::string(160, 'x')); });
    }

    bool encoding() { return audio.attached(); }
    std::vector<std::string> played()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_played;
    }

    bool initOk = true;
    bool decOk = true;
    std::atomic<int> inits{0};
    std::atomic<int> format{-1};
    std::atomic<int> encStarts{0};
    std::atomic<int> encStops{0};
    std::atomic<int> decStarts{0};
    std::atomic<int> decStops{0};
    TFakeDelivery<Proc> audio;

private:
    std::mutex m_lock;
    std::vector<std::string> m_played;
};

using FakeTalkBackFactory = TFakeArgsFactory<Zolva2ProtocolCompact::ITalkBackCompact,
                                             Zolva2ProtocolCompact::TalkBackCompactKey>;

}  // namespace DVRIPTest
}  // namespace Zolva
