#include "mediaparser/fileanalzyer/SPFile.h"

namespace Zolva {
namespace StreamParser {

namespace {

using Infra::CFile;

// Infra open flags of the modes 0..4; none is inherited by child processes.
const unsigned int kModeFlags[] = {
    CFile::openNoInherit | CFile::openRead,
    CFile::openNoInherit | CFile::openWrite,
    CFile::openNoInherit | CFile::openReadWrite,
    CFile::openNoInherit | CFile::openCreate | CFile::openReadWrite,
    CFile::openNoInherit | CFile::openCreate | CFile::openWrite,
};

} // namespace

bool CSPFile::open(const char* path, int mode)
{
    m_path = path ? path : "";
    if (m_file.isOpen())
        m_file.close();
    if (!path || mode < 0 || mode >= int(sizeof kModeFlags / sizeof kModeFlags[0]))
        return false;
    m_file.open(path, kModeFlags[mode]);
    return m_file.isOpen();
}

bool CSPFile::close()
{
    CSPAutoMutexLock guard(m_lock);
    m_path.clear();
    if (!m_file.isOpen())
        return false;
    m_file.close();
    return true;
}

int64_t CSPFile::write(const void* data, int64_t size)
{
    if (!m_file.isOpen() || !data || size <= 0)
        return 0;
    const int64_t n = m_file.write(data, uint64_t(size));
    return n > 0 ? n : 0;
}

int64_t CSPFile::read(void* buffer, int64_t size)
{
    if (!m_file.isOpen() || !buffer || size <= 0)
        return 0;
    const int64_t n = m_file.read(buffer, uint64_t(size));
    return n > 0 ? n : 0;
}

int64_t CSPFile::getLength()
{
    return m_file.isOpen() ? m_file.getLength() : 0;
}

bool CSPFile::seek(int64_t offset, int whence)
{
    if (!m_file.isOpen())
        return false;
    if (whence == fromStart || whence == fromCurrent || whence == fromEnd)
        m_file.seek(offset, whence);
    return true;
}

} // namespace StreamParser
} // namespace Zolva
