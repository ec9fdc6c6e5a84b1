#include "mediaparser/fileanalzyer/FileManipulate.h"

#include <cstring>
#include <new>

#include "mediaparser/fileanalzyer/SPFile.h"
#include "mediaparser/fileanalzyer/WQFFile.h"

namespace Zolva {
namespace StreamParser {

namespace {

IFileManipulate* openWQF(const char* path, int mode)
{
    // WQF storage is read only; nothing is loaded for any other mode.
    if (mode != IFileManipulate::modeRead)
        return nullptr;
    WQFPath parsed;
    if (!parseWQFPath(path, parsed))
        return nullptr;
    CWQFFile* file = new (std::nothrow) CWQFFile(parsed);
    if (file && file->open(path, mode))
        return file;
    delete file;
    return nullptr;
}

IFileManipulate* openLocal(const char* path, int mode)
{
    CSPFile* file = new (std::nothrow) CSPFile;
    if (file && file->open(path, mode))
        return file;
    delete file;
    return nullptr;
}

} // namespace

FilePtr createFileManipulate(const char* path, int mode)
{
    IFileManipulate* file = nullptr;
    if (path)
        file = std::strncmp(path, "wqf://", 6) == 0 ? openWQF(path, mode) : openLocal(path, mode);
    if (!file)
        file = new (std::nothrow) CNullFileManip;
    return FilePtr(file);
}

} // namespace StreamParser
} // namespace Zolva
