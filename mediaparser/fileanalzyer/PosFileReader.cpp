#include "mediaparser/fileanalzyer/PosFileReader.h"

#include <cstring>

namespace Zolva {
namespace StreamParser {

CPosFileReader::CPosFileReader(const FilePtr& file, int64_t start) : m_file(file)
{
    Seek(start);
}

int64_t CPosFileReader::Read(void* buffer, int64_t length)
{
    if (!m_file || !buffer || length <= 0)
        return 0;
    const int64_t got = m_file->read(buffer, length);
    if (got <= 0)
        return 0;
    m_position += got;
    return got;
}

bool CPosFileReader::Seek(int64_t position)
{
    if (!m_file || position < 0 || !m_file->seek(position, IFileManipulate::fromStart))
        return false;
    m_position = position;
    return true;
}

bool CPosFileReader::Skip(int64_t delta)
{
    // From the position this reader knows: the file's own may have been
    // left elsewhere by a short read.
    if (delta > 0 && m_position > INT64_MAX - delta)
        return false;
    return Seek(m_position + delta);
}

bool CPosFileReader::SeekToEnd()
{
    if (!m_file || !m_file->seek(0, IFileManipulate::fromEnd))
        return false;
    m_position = m_file->getLength();
    return true;
}

int64_t CPosFileReader::FileSize() const
{
    return m_file ? m_file->getLength() : 0;
}

uint8_t CPosFileReader::ReadUInt8()
{
    uint8_t v = 0;
    Read(&v, 1);
    return v;
}

uint16_t CPosFileReader::ReadUInt16Raw()
{
    uint16_t v = 0;
    Read(&v, 2);
    return v;
}

uint32_t CPosFileReader::ReadUInt32Raw()
{
    uint32_t v = 0;
    Read(&v, 4);
    return v;
}

uint64_t CPosFileReader::ReadUInt64Raw()
{
    uint64_t v = 0;
    Read(&v, 8);
    return v;
}

uint64_t CPosFileReader::ReadUInt64ThenSkip(int64_t n)
{
    const uint64_t v = ReadUInt64Raw();
    Skip(n - 8);
    return v;
}

} // namespace StreamParser
} // namespace Zolva
