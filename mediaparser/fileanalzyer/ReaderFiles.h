// File analyzers that add nothing to the file-parse base but the choice of
// stream reader: raw elementary-stream files, WAV files and the vendors'
// recordings with their own frame heads. Each indexes its file through a
// reader of its own and reads frames back as the base does.
#pragma once

#include "mediaparser/fileanalzyer/FileParseBase.h"

namespace Zolva {
namespace StreamParser {

#define VL_READER_FILE(Name)                                                                    \
    class Name : public CFileParseBase {                                                        \
    public:                                                                                     \
        Name();                                                                                 \
    }

VL_READER_FILE(CRawMPEG4File);
VL_READER_FILE(CWavFile);
VL_READER_FILE(CRawH264File);
VL_READER_FILE(CRawH265File);
VL_READER_FILE(CRawMPEG2File);
VL_READER_FILE(CRawSvacFile);
VL_READER_FILE(CHengYiFile);
VL_READER_FILE(CHuangHeFile);
VL_READER_FILE(CLangChiFile);
VL_READER_FILE(CTdwyFile);
VL_READER_FILE(CDaliFile);
VL_READER_FILE(CLvffFile);
VL_READER_FILE(CMdvrxFile);
VL_READER_FILE(CPu8000File);
VL_READER_FILE(CDvrFile);
VL_READER_FILE(CZwsjFile);
VL_READER_FILE(CSanliFile);
VL_READER_FILE(CHikPrivateFile);

#undef VL_READER_FILE

} // namespace StreamParser
} // namespace Zolva
