// CZVAVFile: file analyzer of the system's own ZVAV recordings, and
// CZLAVFile, the same over the ZLAV flavour. Both index through the ZVAV
// reader, which receives the key given to setKey, and read protected frames
// back decrypted with it (as stored without a key).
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
    // The base read; then the encrypted region of an AES frame is
    // decrypted in the copy when a key was set.
    int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) override;

protected:
    explicit CZVAVFile(CZVAVStream* reader);

private:
    CZVAVStream* m_zvav;
};

class CZLAVFile : public CZVAVFile {
public:
    CZLAVFile();
};

} // namespace StreamParser
} // namespace Zolva
