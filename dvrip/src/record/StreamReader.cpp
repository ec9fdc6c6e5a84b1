#include "dvrip/src/record/StreamReader.h"

#include <utility>

namespace Zolva {
namespace Storage {

bool CStreamReader::setMode(int mode)
{
    m_mode = mode;
    return true;
}

bool CStreamReader::setTimeLimit(const Infra::SystemTime& start, const Infra::SystemTime& end)
{
    m_limitStart = start;
    m_limitEnd = end;
    return true;
}

bool CStreamReader::seekTime(const Infra::SystemTime& time)
{
    m_position = time;
    return true;
}

bool CStreamReader::seekOffset(uint64_t offset)
{
    m_offset = offset;
    return true;
}

bool CStreamReader::start(DataProc proc, const std::string& path)
{
    m_proc = std::move(proc);
    m_path = path;
    m_running = true;
    m_paused = false;
    return true;
}

bool CStreamReader::stop()
{
    m_proc = nullptr;
    m_running = false;
    m_paused = false;
    return true;
}

bool CStreamReader::pause()
{
    m_paused = true;
    return true;
}

bool CStreamReader::resume()
{
    m_paused = false;
    return true;
}

bool CStreamReader::setDirection(int direction)
{
    m_direction = direction;
    return true;
}

bool CStreamReader::setSpeed(float speed)
{
    m_speed = speed;
    return true;
}

}  // namespace Storage
}  // namespace Zolva
