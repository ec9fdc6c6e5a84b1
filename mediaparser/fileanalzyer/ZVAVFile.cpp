#include "mediaparser/fileanalzyer/ZVAVFile.h"

#include <new>

#include "mediaparser/streamanalzyer/zvavstream/ZLAVStream.h"

namespace Zolva {
namespace StreamParser {

CZVAVFile::CZVAVFile() : CFileParseBase(new (std::nothrow) CZVAVStream()) {}

CZVAVFile::CZVAVFile(CZVAVStream* reader) : CFileParseBase(reader) {}

int CZVAVFile::setKey(int kind, const uint8_t* key, int length)
{
    if (IStreamAnalzyer* reader = streamReader())
        reader->SetEncryptKey(kind, key, length);
    return 0;
}

CZLAVFile::CZLAVFile() : CZVAVFile(new (std::nothrow) CZLAVStream()) {}

} // namespace StreamParser
} // namespace Zolva
