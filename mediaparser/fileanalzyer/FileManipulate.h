// IFileManipulate: the only way the parsing library reads files. Offsets and
// sizes are 64-bit. createFileManipulate turns a path into a ready object:
// a local file, a file on a WQF storage system ("wqf://" paths, read only,
// through an adapter library loaded at run time), or, when nothing can be
// opened, the inert null object, so callers never get a null pointer and
// simply test isOpen().
//
// A file object is used by one thread at a time; a reader that needs random
// reads beside a sequential pass opens a second object on the same path.
#pragma once

#include <cstdint>

#include "mediaparser/fileanalzyer/SPSmartPtr.h"

namespace Zolva {
namespace StreamParser {

class IFileManipulate {
public:
    enum Mode : int {
        modeRead = 0,
        modeWrite = 1,
        modeReadWrite = 2,
        modeCreateReadWrite = 3, // empties an existing file
        modeCreateWrite = 4,
    };
    enum Whence : int { fromStart = 0, fromCurrent = 1, fromEnd = 2 };

    virtual ~IFileManipulate() = default;
    // True when the file is open after the call.
    virtual bool open(const char* path, int mode) = 0;
    virtual bool close() = 0;
    virtual bool isOpen() = 0;
    virtual int64_t write(const void* data, int64_t size) = 0;
    // Bytes read; 0 at the end or on failure.
    virtual int64_t read(void* buffer, int64_t size) = 0;
    virtual int64_t getLength() = 0;
    virtual bool seek(int64_t offset, int whence) = 0;
    // The path given to open; valid while the object lives and is not
    // reopened.
    virtual const char* getPath() = 0;
};

using FilePtr = CSPSmartPtr<IFileManipulate>;

// Inert stand-in: every operation fails; its length is 1 and its path
// "Null" (what callers of the library have always seen).
class CNullFileManip : public IFileManipulate {
public:
    bool open(const char*, int) override { return false; }
    bool close() override { return false; }
    bool isOpen() override { return false; }
    int64_t write(const void*, int64_t) override { return 0; }
    int64_t read(void*, int64_t) override { return 0; }
    int64_t getLength() override { return 1; }
    bool seek(int64_t, int) override { return false; }
    const char* getPath() override { return "Null"; }
};

// Always holds an object; a null path, a path that cannot be opened in the
// mode, or a "wqf://" path with any mode but read give the null object.
FilePtr createFileManipulate(const char* path, int mode);

} // namespace StreamParser
} // namespace Zolva
