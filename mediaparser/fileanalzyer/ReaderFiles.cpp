#include "mediaparser/fileanalzyer/ReaderFiles.h"

#include <new>

#include "mediaparser/streamanalzyer/company/FixedHeaderStreams.h"
#include "mediaparser/streamanalzyer/company/HikPrivateStream.h"
#include "mediaparser/streamanalzyer/company/SearchedEndStreams.h"
#include "mediaparser/streamanalzyer/rawstream/RawH264Stream.h"
#include "mediaparser/streamanalzyer/rawstream/RawH265Stream.h"
#include "mediaparser/streamanalzyer/rawstream/RawMPEG2Stream.h"
#include "mediaparser/streamanalzyer/rawstream/RawMPEG4Stream.h"
#include "mediaparser/streamanalzyer/rawstream/RawSvacStream.h"
#include "mediaparser/streamanalzyer/wavstream/WavStream.h"

namespace Zolva {
namespace StreamParser {

// A failed allocation leaves the analyzer without a reader: it then reads
// the file and indexes nothing.
#define VL_READER_FILE(Name, Reader)                                                            \
    Name::Name() : CFileParseBase(new (std::nothrow) Reader()) {}

VL_READER_FILE(CRawMPEG4File, CRawMPEG4Stream)
VL_READER_FILE(CWavFile, CWavStream)
VL_READER_FILE(CRawH264File, CRawH264Stream)
VL_READER_FILE(CRawH265File, CRawH265Stream)
VL_READER_FILE(CRawMPEG2File, CRawMPEG2Stream)
VL_READER_FILE(CRawSvacFile, CRawSvacStream)
VL_READER_FILE(CHengYiFile, CHengYiStream)
VL_READER_FILE(CHuangHeFile, CHuangHeStream)
VL_READER_FILE(CLangChiFile, CLangChiStream)
VL_READER_FILE(CTdwyFile, CTdwyStream)
VL_READER_FILE(CDaliFile, CDaliStream)
VL_READER_FILE(CLvffFile, CLvffStream)
VL_READER_FILE(CMdvrxFile, CMdvrxStream)
VL_READER_FILE(CPu8000File, CPu8000Stream)
VL_READER_FILE(CDvrFile, CDvrStream)
VL_READER_FILE(CZwsjFile, CZwsjStream)
VL_READER_FILE(CSanliFile, CSanliStream)
VL_READER_FILE(CHikPrivateFile, CHikPrivateStream)

#undef VL_READER_FILE

} // namespace StreamParser
} // namespace Zolva
