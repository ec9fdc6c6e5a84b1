// A talkback compact for the talk tests: notes what it is asked to do,
// keeps the audio handed to its decoder, and delivers device audio to the
// attached proc as an encoder's thread would, either on the test's call or
// from a thread of its own. Like the real compact, a stop of the device
// audio returns only after a delivery in progress has left the proc.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dvrip/src/compact/ITalkBackCompact.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/memory/Packet.h"

namespace Zolva {
namespace DVRIPTest {

class FakeTalkBack : public TFake<Zolva2ProtocolCompact::ITalkBackCompact> {
public:
    ~FakeTalkBack() override { stopStreaming(); }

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
        std::lock_guard<std::mutex> guard(m_lock);
        m_proc = p;
        m_encoding = true;
        ++encStarts;
        return true;
    }
    bool stopAudioEnc(Proc) override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_encoding = false;
        ++encStops;
        m_idle.wait(guard, [&] { return !m_delivering; });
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

    // One packet of device audio to the attached proc; false when none is
    // attached.
    bool deliver(int value, const std::string& bytes)
    {
        Proc proc;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_encoding)
                return false;
            proc = m_proc;
            m_delivering = true;
        }
        Memory::CPacket packet(bytes.size());
        if (packet.valid())
            std::memcpy(packet.getBuffer(), bytes.data(), bytes.size());
        proc(value, packet);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_delivering = false;
        }
        m_idle.notify_all();
        return true;
    }

    // Delivers a packet every millisecond while the device audio is on.
    void startStreaming()
    {
        m_streaming = true;
        m_thread = std::thread([this] {
            while (m_streaming) {
                if (deliver(1, std::string(160, 'x')))
                    ++streamed;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    void stopStreaming()
    {
        m_streaming = false;
        if (m_thread.joinable())
            m_thread.join();
    }

    bool encoding()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_encoding;
    }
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
    std::atomic<int> streamed{0};

private:
    std::mutex m_lock;
    std::condition_variable m_idle;
    Proc m_proc;
    bool m_encoding = false;
    bool m_delivering = false;
    std::vector<std::string> m_played;
    std::atomic<bool> m_streaming{false};
    std::thread m_thread;
};

using FakeTalkBackFactory = TFakeArgsFactory<Zolva2ProtocolCompact::ITalkBackCompact,
                                             Zolva2ProtocolCompact::TalkBackCompactKey>;

}  // namespace DVRIPTest
}  // namespace Zolva
