#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"

#include <new>

#include "mediaparser/fileanalzyer/FlvFile.h"
#include "mediaparser/fileanalzyer/IfvFile.h"
#include "mediaparser/fileanalzyer/ZVAVFile.h"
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
    {8, &make<CZVAVFile>},
    {9, &make<CASFFile>},
    {15, &make<CMP4File>},
    {18, &make<CFLVFile>},
    {19, &make<CMKVFile>},
    {140, &make<CIfvFile>},
    {150, &make<CZLAVFile>},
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
