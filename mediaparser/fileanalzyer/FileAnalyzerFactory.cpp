#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"

#include <new>

#include "mediaparser/fileanalzyer/AVIFile.h"
#include "mediaparser/fileanalzyer/FlvFile.h"
#include "mediaparser/fileanalzyer/IfvFile.h"
#include "mediaparser/fileanalzyer/KaerFile.h"
#include "mediaparser/fileanalzyer/ReaderFiles.h"
#include "mediaparser/fileanalzyer/StarFile.h"
#include "mediaparser/fileanalzyer/ZVAVFile.h"
#include "mediaparser/fileanalzyer/ZVOldFile.h"
#include "mediaparser/fileanalzyer/ZVPSFile.h"
#include "mediaparser/fileanalzyer/asf/AsfFile.h"
#include "mediaparser/fileanalzyer/mkv/MkvFile.h"
#include "mediaparser/fileanalzyer/mp4/Mp4File.h"

namespace Zolva {
namespace StreamParser {

namespace {

template <class T>
IFileAnalzyer* make()
{
    return new (std::nothrow) T();
}

// One row per record stream type that has a file analyzer.
const struct {
    int32_t streamType;
    IFileAnalzyer* (*create)();
} kAnalyzers[] = {
    {1, &make<CRawMPEG4File>},
    {8, &make<CZVAVFile>},
    {9, &make<CASFFile>},
    {14, &make<CAVIFile>},
    {15, &make<CMP4File>},
    {17, &make<CWavFile>},
    {18, &make<CFLVFile>},
    {19, &make<CMKVFile>},
    {21, &make<CRawMPEG4File>},
    {22, &make<CRawH264File>},
    {23, &make<CRawH265File>},
    {25, &make<CRawMPEG2File>},
    {26, &make<CRawSvacFile>},
    {31, &make<CZVPSFile>},
    {129, &make<CHengYiFile>},
    {130, &make<CHuangHeFile>},
    {131, &make<CLangChiFile>},
    {132, &make<CTdwyFile>},
    {133, &make<CDaliFile>},
    {134, &make<CLvffFile>},
    {137, &make<CMdvrxFile>},
    {138, &make<CPu8000File>},
    {139, &make<CDvrFile>},
    {140, &make<CIfvFile>},
    {142, &make<CZwsjFile>},
    {143, &make<CSanliFile>},
    {144, &make<CHikPrivateFile>},
    {146, &make<CStarFile>},
    {148, &make<CKaerFile>},
    {150, &make<CZLAVFile>},
    {194, &make<CZVOldFile>},
};

} // namespace

IFileAnalzyer* createFileAnalyzer(int32_t streamType)
{
    for (const auto& row : kAnalyzers) {
        if (row.streamType == streamType)
            return row.create();
    }
    return nullptr;
}

} // namespace StreamParser
} // namespace Zolva
