// CZVAVFile: file analyzer of the system's own ZVAV recordings, and
// CZLAVFile, the same over the ZLAV flavour. Both index through the ZVAV
// reader, which receives the key given to setKey.
#pragma once

#include "mediaparser/fileanalzyer/FileParseBase.h"

namespace Zolva {
namespace StreamParser {

class CZVAVStream;

class CZVAVFile : public CFileParseBase {
public:
    CZVAVFile();
    // Passed to the reader as it is; answers 0.
    int setKey(int kind, const uint8_t* key, int length) override;

protected:
    explicit CZVAVFile(CZVAVStream* reader);
};

class CZLAVFile : public CZVAVFile {
public:
    CZLAVFile();
};

} // namespace StreamParser
} // namespace Zolva
