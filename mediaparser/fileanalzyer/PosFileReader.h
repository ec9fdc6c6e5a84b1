// CPosFileReader: a read position over a file object, for the analyzers of
// containers that index themselves (IFV, MP4, Matroska, ASF) by seeking
// from box to box instead of streaming the whole file.
//
// Holds a counted reference to the file object; the object itself is
// shared with its creator, which must not move the file position while the
// reader is in use. Without a file every operation answers 0 or false.
// Used by one thread at a time.
#pragma once

#include <cstdint>

#include "mediaparser/fileanalzyer/FileManipulate.h"

namespace Zolva {
namespace StreamParser {

class CPosFileReader {
public:
    // Seeks the file to `start`.
    CPosFileReader(const FilePtr& file, int64_t start);

    // Bytes read (0 at the end); the position advances by that count.
    int64_t Read(void* buffer, int64_t length);
    // False when the file refuses the position (a negative one); the
    // position is then unchanged.
    bool Seek(int64_t position);
    // Seek by a signed distance from the position.
    bool Skip(int64_t delta);
    // Position = the file's length.
    bool SeekToEnd();
    int64_t Position() const { return m_position; }
    int64_t FileSize() const;

    // 1, 2, 4 or 8 bytes as they are stored (callers swap the byte order
    // the format needs); the bytes missing at the end read as zero.
    uint8_t ReadUInt8();
    uint16_t ReadUInt16Raw();
    uint32_t ReadUInt32Raw();
    uint64_t ReadUInt64Raw();
    // An 8-byte value, then the rest of an n-byte field is skipped.
    uint64_t ReadUInt64ThenSkip(int64_t n);

private:
    FilePtr m_file;
    int64_t m_position = 0;
};

} // namespace StreamParser
} // namespace Zolva
