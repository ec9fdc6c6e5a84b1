// Storage::CStreamReader: the record reader of one channel, which the
// record transfer and the playback links drive. The device records
// nothing, so the reader reads nothing: every operation is accepted and no
// data is ever delivered. It keeps what it was told, so that its owner's
// steering can be checked.
//
// Owned by one handler; not shared between threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "infra/infra3/SystemTime.h"

namespace Zolva {
namespace Storage {

class CStreamReader {
public:
    // Called with each piece of record data read (never, here).
    using DataProc = std::function<void(const uint8_t* data, uint32_t length)>;

    enum Direction { directionBackward = 0, directionForward = 1, directionFrames = 2 };

    explicit CStreamReader(int channel) : m_channel(channel) {}

    // 0 download, 1 playback, 2 download by time.
    bool setMode(int mode);
    bool setTimeLimit(const Infra::SystemTime& start, const Infra::SystemTime& end);
    bool seekTime(const Infra::SystemTime& time);
    bool seekOffset(uint64_t offset);
    bool start(DataProc proc, const std::string& path);
    bool stop();
    bool pause();
    bool resume();
    bool setDirection(int direction);
    bool setSpeed(float speed);

    int channel() const { return m_channel; }
    int mode() const { return m_mode; }
    float speed() const { return m_speed; }
    int direction() const { return m_direction; }
    uint64_t offset() const { return m_offset; }
    const Infra::SystemTime& position() const { return m_position; }
    const std::string& path() const { return m_path; }
    bool running() const { return m_running; }
    bool paused() const { return m_paused; }

private:
    int m_channel;
    int m_mode = 1;
    float m_speed = 1.0f;
    int m_direction = directionForward;
    uint64_t m_offset = 0;
    Infra::SystemTime m_limitStart;
    Infra::SystemTime m_limitEnd;
    Infra::SystemTime m_position;
    std::string m_path;
    DataProc m_proc;
    bool m_running = false;
    bool m_paused = false;
};

}  // namespace Storage
}  // namespace Zolva
