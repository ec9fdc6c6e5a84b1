// The stream parser component ("StreamParser", client type "Local"): a
// caller creates one with a stream-type name, pushes stream bytes in with
// inputData and pulls frames out with getFrame, each as a frame property map
// plus the frame's bytes.
//
//   auto parser = createComponentObject<IStreamParser>(std::string("UNKNOWN"),
//                                                      localClassId, emptyServerInfo);
//   if (parser->inputData(bytes, length))
//       while (parser->getFrame(map, data)) { use map and data before the next input }
//
// One thread at a time per parser.
#pragma once

#include <cstdint>
#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/memory/SharedPtr.h"
#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

// The bytes of one frame. The frame's map finds its body, "framebodylen"
// bytes, at getData() + "headerlen": inside the frame's bytes, or right
// behind them where a reader rebuilt the body (an AAC chunk's ADTS frame);
// the object then holds that body, and the frame's bytes with it, for as
// long as it lives. Otherwise the bytes are neither owned nor copied: they
// lie in the parser's window or in the caller's input and stay valid until
// the next inputData or reset of the same parser.
class IStreamParserData {
public:
    virtual ~IStreamParserData() = default;
    virtual uint8_t* getData() = 0;
    virtual int32_t getLength() = 0;
};

class IStreamParser : public Component::IUnknown {
public:
    static const char* iid() { return "StreamParser"; }

    class IFactory : public Component::IFactoryUnknown {
    public:
        // A new parser for a stream-type name ("UNKNOWN" detects the type).
        virtual Component::IUnknown* create(const std::string& streamType) = 0;
    };

    // Parses one piece. False with the last error 2 while the stream type
    // is not decided (the bytes stay buffered), or with the mapped code of
    // a reader error. Frames not fetched since the last call are dropped.
    // Encrypted ZVAV bodies are decrypted in place.
    virtual bool inputData(uint8_t* data, int32_t length) = 0;
    // The oldest parsed frame; false, with nothing touched, when none is left.
    virtual bool getFrame(FrameInfoMap& map, Memory::TSharedPtr<IStreamParserData>& data) = 0;
    // Drops the buffered bytes and queued frames; the decided type stays.
    virtual bool reset() = 0;
    virtual bool setOption(const char* name, int64_t value) = 0;
    // "streamtype" gives the map stream type (0 before detection).
    virtual bool getParam(const char* name, int64_t* value) = 0;
    // "encryptkey_aes": the AES key of encrypted ZVAV bodies.
    virtual bool setParam(const char* name, const uint8_t* data, int32_t length) = 0;
};

} // namespace StreamParser
} // namespace Zolva
