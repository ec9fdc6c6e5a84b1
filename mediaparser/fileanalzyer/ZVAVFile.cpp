#include "mediaparser/fileanalzyer/ZVAVFile.h"

#include <new>

#include "mediaparser/streamanalzyer/zvavstream/ZLAVStream.h"

namespace Zolva {
namespace StreamParser {

CZVAVFile::CZVAVFile() : CZVAVFile(new (std::nothrow) CZVAVStream()) {}

CZVAVFile::CZVAVFile(CZVAVStream* reader) : CFileParseBase(reader), m_zvav(reader) {}

int CZVAVFile::setKey(int kind, const uint8_t* key, int length)
{
    if (IStreamAnalzyer* reader = streamReader())
        reader->SetEncryptKey(kind, key, length);
    return 0;
}

int CZVAVFile::readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex)
{
    CSPAutoMutexLock guard(frameLock());
    const int r = CFileParseBase::readFrame(entry, frame, ex);
    // The key only takes the reader's decryption tables, which indexing
    // does not change.
    if (r == kSPOk && m_zvav)
        m_zvav->decryptFrame(*frame);
    return r;
}

CZLAVFile::CZLAVFile() : CZVAVFile(new (std::nothrow) CZLAVStream()) {}

} // namespace StreamParser
} // namespace Zolva
