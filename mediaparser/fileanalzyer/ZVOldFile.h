// CZVOldFile: file analyzer of the device family's older private streams
// (NEW, ZVPT). Indexes through the old-format reader, which hands on the
// audio in front of the first picture itself, with the frame's positions,
// until it knows the format. HB recordings are not indexed: their first
// frame stops the run.
#pragma once

#include "mediaparser/fileanalzyer/FileParseBase.h"

namespace Zolva {
namespace StreamParser {

class CZVOldStream;

class CZVOldFile : public CFileParseBase {
public:
    CZVOldFile();
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) override;

private:
    explicit CZVOldFile(CZVOldStream* reader);

    CZVOldStream* m_old;
};

} // namespace StreamParser
} // namespace Zolva
