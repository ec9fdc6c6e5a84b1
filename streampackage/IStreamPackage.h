// The packager components: "StreamPackage" turns one frame at a time into
// the bytes of a stream container (ZVAV frames on the live road), and
// "FilePackage" turns a sequence of frames into a container file, written
// to a file it opens or to the caller's output procedure. Both are created
// with a type keyword that picks the container writer, and take each frame
// as its bytes plus a frame property map.
//
//   auto packager = createComponentObject<IStreamPackage>(std::string("DAV"),
//                                                         localClassId, emptyServerInfo);
//   packager->inputFrameEx(bytes, length, map, packet);   // the ZVAV frame lands in packet
//
// One thread at a time per packager.
#pragma once

#include <cstdint>
#include <string>

#include "infra/component/Factory.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Function.h"
#include "infra/memory/SharedPtr.h"
#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace StreamPackage {

using StreamParser::FrameInfoMap;

struct SGCapacityInfo;

// Bytes a packager hands out: a pointer and a length, neither owned nor
// copied. Stream output stays valid until the next input on the packager
// (or, after inputFrameEx, while the caller keeps its packet).
class IStreamPackageData {
public:
    virtual ~IStreamPackageData() = default;
    virtual uint8_t* getData() = 0;
    virtual int32_t getLength() = 0;
};

class IStreamPackage : public Component::IUnknown {
public:
    static const char* iid() { return "StreamPackage"; }

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(const std::string& type) = 0;
    };

    // Packs one frame into the writer's own output; getOutput hands it out.
    virtual bool inputFrame(uint8_t* data, int32_t length, FrameInfoMap& map) = 0;
    virtual bool getOutput(Memory::TSharedPtr<IStreamPackageData>& output) = 0;
    // Packs one frame into the caller's packet.
    virtual bool inputFrameEx(uint8_t* data, int32_t length, FrameInfoMap& map, Memory::CPacket& packet) = 0;
    virtual bool setOption(const char* name, int64_t value) = 0;
    virtual bool getOption(const char* name, int64_t* value) = 0;
    virtual bool setOptionData(const char* name, const uint8_t* data, int32_t value) = 0;
    virtual bool getOptionData(const char* name, Memory::TSharedPtr<IStreamPackageData>& output) = 0;
    // The encode types (map codes) the writer packs: kind 0 video, 1 audio.
    virtual bool getCapacity(int kind, const SGCapacityInfo** list, int* count) = 0;
};

class IFilePackage : public Component::IUnknown {
public:
    static const char* iid() { return "FilePackage"; }

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(const std::string& type) = 0;
    };

    // Receives every block with "fileoffset" and "offsettype" in the map.
    typedef Infra::TFunction2<void, FrameInfoMap&, Memory::TSharedPtr<IStreamPackageData>> OutputProc;

    virtual bool open(const OutputProc& output) = 0;
    virtual bool open(const char* fileName) = 0;
    virtual bool inputFrame(uint8_t* data, int32_t length, FrameInfoMap& map) = 0;
    virtual bool close() = 0;
    virtual bool getSeekData(Memory::TSharedPtr<IStreamPackageData>& output, FrameInfoMap& map) = 0;
    virtual bool getCapacity(int kind, const SGCapacityInfo** list, int* count) = 0;
};

} // namespace StreamPackage
} // namespace Zolva
