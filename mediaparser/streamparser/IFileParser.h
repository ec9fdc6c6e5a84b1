// The file parser component ("FileParser", client type "Local"): a caller
// creates one with a stream-type name ("UNKNOWN" detects the type from the
// file), opens a file, and builds its index on a thread of the parser's
// own. Every indexed frame reaches the caller's procedure as a frame
// property map ("fileindex", "fileoffset", "process" and the frame's keys)
// with the frame's bytes; any indexed frame can be read back by number,
// also while indexing goes on.
//
//   parser->open(path);
//   parser->buildIndex(IFileParser::IndexProc(&Sink::onFrame, &sink));
//   map["fileindex"] = 7;
//   parser->getFrame(map, data);   // data holds its bytes while it lives
//
// The procedure runs on the indexing thread; the last call carries only the
// file information and "process" 100.
#pragma once

#include <cstdint>
#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"
#include "infra/memory/SharedPtr.h"
#include "mediaparser/streamparser/IStreamParser.h"

namespace Zolva {
namespace StreamParser {

class IFileParser : public Component::IUnknown {
public:
    static const char* iid() { return "FileParser"; }

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(const std::string& streamType) = 0;
    };

    // Answers true to accept the frame; the frame's bytes are valid only
    // during the call.
    typedef Infra::TFunction2<bool, FrameInfoMap&, Memory::TSharedPtr<IStreamParserData>> IndexProc;

    // Keeps the path once it opens for reading (last error 1 for null, 5
    // when it does not open).
    virtual bool open(const char* path) = 0;
    // Stops indexing and waits for it.
    virtual bool close() = 0;
    // Starts indexing the opened path and returns while it runs. Refused
    // while an earlier run is still indexing.
    virtual bool buildIndex(const IndexProc& procedure) = 0;
    // 0..100; 100 also before any run.
    virtual bool getProgress(int* progress) = 0;
    // Reads the frame "fileindex" of the map into the same map and data.
    // The data owns its bytes (the frame and, right behind it, a body the
    // reader rebuilt): later reads and close leave them alone.
    virtual bool getFrame(FrameInfoMap& map, Memory::TSharedPtr<IStreamParserData>& data) = 0;
    virtual bool getFileInfo(FrameInfoMap& map) = 0;
    // "encryptkey_aes": the AES key for the next run.
    virtual bool setParam(const char* name, const uint8_t* value, int32_t length) = 0;
};

} // namespace StreamParser
} // namespace Zolva
