// The two interfaces between the file-parser engine and the file analyzers:
// the engine drives an analyzer through IFileAnalzyer, and the analyzer
// reports every indexed frame, and the file information at the end, to an
// IIndexCallBack.
//
// Adding an analyzer: derive from CFileParseBase (FileParseBase.h) and hand
// its constructor the type's stream reader, or implement IFileAnalzyer
// directly for a container with its own index; then add one row to the
// table of FileAnalyzerFactory.cpp.
#pragma once

#include <cstdint>

#include "mediaparser/fileanalzyer/FileManipulate.h"
#include "mediaparser/fileanalzyer/IndexList.h"

namespace Zolva {
namespace StreamParser {

// Codes of the analyzers besides those of SPResult and the index list.
enum : int {
    kSPReadFailed = 8,      // a frame read got fewer bytes than the index promises
    kSPFormatError = 9,     // the container's structure is unusable
    kSPFileReadError = 10,  // an index structure could not be read
    kSPFileOpenFailed = 11, // the file (or the analyzer's own handle) is not open
};

class IIndexCallBack {
public:
    virtual ~IIndexCallBack() = default;
    // Once per indexed frame, on the indexing thread. The record's pointers
    // are valid only during the call; ex may be null. The answer is the
    // callback's; analyzers over CFileParseBase ignore it, those that load
    // frame bytes while indexing (IFV, MP4) stop loading them after a
    // negative answer.
    virtual int onIndex(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) = 0;
    // Once per run: when the file has been indexed (also after a stop), or,
    // for containers with their own tables (MP4), as soon as these are read.
    virtual int onFileInfo(SP_FILE_INFO* info) = 0;
};

// Internal codes; callers see them through mapErrorCode. readFrame may run
// on caller threads while ParseFile runs on the indexing thread.
class IFileAnalzyer {
public:
    virtual ~IFileAnalzyer() = default;
    // Indexes the whole file. 0, or a code.
    virtual int ParseFile(const FilePtr& file, IIndexCallBack* callback) = 0;
    // Indexes `length` bytes from `start`; offsets stay absolute in the file.
    virtual int ParseRange(const FilePtr& file, IIndexCallBack* callback, int64_t start, int64_t length) = 0;
    // 0..100.
    virtual int getProgress(int* progress) = 0;
    // Reads the frame numbered entry->indexNumber back from the file. entry,
    // frame and ex (may be null) are refilled from the index; the frame's
    // pointers point into the analyzer's own copy, valid until its next
    // readFrame.
    virtual int readFrame(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX* ex) = 0;
    // The indexing run ends before its next block.
    virtual void stop() = 0;
    virtual int readFrameByNumber(int32_t number, FrameIndexEntry* entry, SP_FRAME_INFO* frame,
                                  SP_FRAME_INFO_EX* ex) = 0;
    // Mask as matchesFrameTypeMask's.
    virtual int countByType(int32_t mask, int32_t* count) = 0;
    virtual int getIndexesByType(int32_t mask, FrameIndexEntry* entries, SP_FRAME_INFO* frames, int32_t wanted,
                                 int32_t* count) = 0;
    // Kind 1: AES. Called before ParseFile (kind -1 when no key was given).
    virtual int setKey(int kind, const uint8_t* key, int length) = 0;
};

} // namespace StreamParser
} // namespace Zolva
