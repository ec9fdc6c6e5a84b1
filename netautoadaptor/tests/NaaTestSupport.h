// Frames, a hand-driven clock and a log collector for the adaptation
// library's tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "infra/infra3/Function.h"
#include "infra/infra3/PrintLog.h"
#include "infra/memory/SharedPtr.h"
#include "netautoadaptor/IMediaFrame.h"
#include "netautoadaptor/NAATypes.h"
#include "netautoadaptor/NaaClock.h"

namespace Zolva {
namespace NetAutoAdaptor {
namespace Testing {

// A frame of `length` bytes with a level, a stamp and a send position.
class TestFrame : public IMediaFrame {
public:
    TestFrame(int level, int length, uint64_t stamp = 0, int sequence = 0)
        : m_level(level), m_length(length), m_stamp(stamp), m_sequence(sequence)
    {
    }
    int getLength() override { return m_length; }
    int getLevel() override { return m_level; }
    void setLevel(int level) override { m_level = level; }
    uint64_t getTimeStamp() override { return m_stamp; }
    void setTimeStamp(uint64_t stamp) override { m_stamp = stamp; }
    int getSequence() override { return m_sequence; }
    int seek(int n) override
    {
        if (m_position + n > m_length)
            return -1;
        m_position += n;
        return m_position;
    }
    bool hasData() override { return m_position < m_length; }

private:
    int m_level;
    int m_length;
    uint64_t m_stamp;
    int m_sequence;
    int m_position = 0;
};

// The user of a policy: channel, stream and user id.
inline UserInfo user(int channel, int stream, int uid = 0)
{
    UserInfo info;
    info.channel = channel;
    info.stream = stream;
    info.uid = uid;
    return info;
}

inline Memory::TSharedPtr<IMediaFrame> frame(int level, int length, uint64_t stamp = 0, int sequence = 0)
{
    return Memory::TSharedPtr<IMediaFrame>(new TestFrame(level, length, stamp, sequence));
}

// The clock of the library, moved only by the test.
struct ManualClock {
    static std::atomic<uint64_t>& ms()
    {
        static std::atomic<uint64_t> value{1000};
        return value;
    }
    static uint64_t readMs() { return ms().load(); }
    static uint64_t readUs() { return ms().load() * 1000; }
    static void install(uint64_t startMs = 1000)
    {
        ms() = startMs;
        setNaaClock(&readMs, &readUs);
    }
    static void advance(uint64_t deltaMs) { ms() += deltaMs; }
    static void uninstall() { setNaaClock(nullptr, nullptr); }
};

// Collects printed lines while attached; raises the print level to debug.
// The print facility may still call a listener just after it was
// detached, so the lines live in a sink that is never freed.
class LogCollector {
public:
    LogCollector() : m_sink(new Sink), m_proc(&Sink::onLine, m_sink)
    {
        m_oldLevel = Infra::getPrintLevel();
        Infra::setPrintLevel(6);
        Infra::attachPrint(m_proc);
    }
    ~LogCollector()
    {
        Infra::detachPrint(m_proc);
        Infra::setPrintLevel(m_oldLevel);
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        m_sink->lines.clear();
        m_sink->active = false;
    }
    bool contains(const std::string& text) { return indexOf(text) >= 0; }
    int count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        int n = 0;
        for (const std::string& line : m_sink->lines) {
            if (line.find(text) != std::string::npos)
                ++n;
        }
        return n;
    }
    // Index of the first line holding `text`, -1 when none.
    int indexOf(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        for (size_t i = 0; i < m_sink->lines.size(); ++i) {
            if (m_sink->lines[i].find(text) != std::string::npos)
                return static_cast<int>(i);
        }
        return -1;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        m_sink->lines.clear();
    }

private:
    struct Sink {
        bool onLine(const char* line)
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (active)
                lines.emplace_back(line != nullptr ? line : "");
            return true;
        }
        std::mutex mutex;
        std::vector<std::string> lines;
        bool active = true;
    };

    Sink* m_sink;
    Infra::PrintListener m_proc;
    int m_oldLevel;
};

}  // namespace Testing
}  // namespace NetAutoAdaptor
}  // namespace Zolva
