// CPackage, the abstract container writer, with the records through which a
// writer delivers bytes (SGOutputInfo) and reports what it packs
// (SGCapacityInfo).
//
// A writer owns none of its caller's objects: the output callback and its
// user word are borrowed, and so is the packet of InputData(info, packet).
// One thread at a time calls a writer.
#pragma once

#include <cstdint>

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace StreamPackage {

struct SGFrameInfo;

// Writer results, common to all writers.
enum : int {
    kSGOk = 0,
    kSGBadFrame = 3,   // bad argument or frame, unknown capacity kind
    kSGNoMemory = 4,   // out of memory or internal failure
    kSGRefused = 5,    // refused by IsSupported
    kSGNullArg = 6,
};

// Offset types of an output record.
enum : int32_t {
    kSGOffsetFromStart = 0,
    kSGOffsetAppend = 1,
};

// One delivery of bytes. In-memory record handed to the output callback.
struct SGOutputInfo
{
    uint32_t struct_size;   // kSGOutputInfoSize
    uint8_t* data;
    uint32_t length;        // the callback may lower it to what it took
    int32_t offset_type;    // kSGOffsetFromStart or kSGOffsetAppend
    int32_t position;       // low 32 bits of position64
    int64_t position64;
};
constexpr uint32_t kSGOutputInfoSize = 28;

// One entry of a writer's capacity list; video entries carry only the encode
// type.
struct SGCapacityInfo
{
    int32_t encode_type;
    int32_t sample_rate;
    int32_t bits_per_sample;
    int32_t channels;
    int32_t reserved[4];
};

typedef int (*SGOutputCallback)(SGOutputInfo* info, void* user);
typedef uint8_t* (*SGAllocProc)(uint32_t size);
typedef void (*SGFreeProc)(uint8_t* p);

// Creation options; each non-null member replaces the default.
struct SGCreateParam
{
    uint32_t struct_size;  // not read
    void* user;
    SGAllocProc allocate;
    SGFreeProc release;
    SGOutputCallback output;
};

// Parameter record of PackageBegin. Writers read the members they know.
struct SGPackageParam
{
    uint32_t struct_size;
    int32_t has_video;
    int32_t video_encode_type;   // descriptor code
    int32_t frame_rate;
    int32_t has_audio;
    int32_t audio_encode_type;   // descriptor code
    int64_t start_time;          // -1: none
    uint8_t own_clock;           // ZVAV: non-zero stamps frames from the writer's clock
    uint32_t resync_interval;    // ZVAV: seconds between clock re-syncs, 0 none
    uint32_t reserve_size;       // MP4: zero bytes kept after the file type box, so that
                                 // the movie box can go before the media; 0 none
};

class CPackage
{
public:
    CPackage(int32_t type, const SGCreateParam* param = nullptr);
    virtual ~CPackage();

    virtual int SetOutputCallback(SGOutputCallback output, void* user);
    virtual int Init() = 0;
    virtual int Reset() = 0;
    virtual int PackageBegin(const SGPackageParam* param, Memory::CPacket* packet) = 0;
    // Into the caller's packet; the base does nothing.
    virtual int InputData(SGFrameInfo* info, Memory::CPacket* packet);
    // Into the writer's own output.
    virtual int InputData(SGFrameInfo* info) = 0;
    virtual int PackageEnd(const SGPackageParam* param, Memory::CPacket* packet) = 0;
    virtual int SetExtensionData(const uint8_t* data, int32_t length);
    virtual int GetExtensionData(uint8_t** data, int32_t* length);
    virtual int GetSeekInfo(SGOutputInfo* info);
    virtual int SetEncryptKey(int32_t kind, const uint8_t* key, int32_t keyLength);
    virtual bool IsSupported(const SGFrameInfo* info) = 0;
    // Capacity lists: kind 0 video, 1 audio; descriptor codes (C) or map
    // codes (CPP). The list is a constant table of the writer.
    virtual int GetPacketCapacityC(int kind, const SGCapacityInfo** list, int* count) = 0;
    virtual int GetPacketCapacityCPP(int kind, const SGCapacityInfo** list, int* count) = 0;

    int32_t type() const { return m_type; }

    // Delivers bytes at an absolute position; returns what the callback took.
    uint32_t writePositioned(const uint8_t* data, uint32_t length, int64_t position);
    // The same for writer sub-objects that only hold a pointer to the writer.
    static uint32_t writePositionedProc(const uint8_t* data, uint32_t length, uint32_t positionLow,
                                        uint32_t positionHigh, void* writer);

protected:
    // Delivers one record through the output callback; returns its length
    // afterwards.
    uint32_t deliver(SGOutputInfo& info);

    int32_t m_type;
    void* m_user;
    SGAllocProc m_allocate;
    SGFreeProc m_free;
    SGOutputCallback m_output;
};

// The first check of every frame a stream writer packs: a descriptor, its
// bytes and a positive size. False (and the writers' log line) otherwise.
bool frameDescriptorUsable(const SGFrameInfo* info);

// Hands out one of two constant lists by kind, the shape of every writer's
// GetPacketCapacity*: 3 for null out pointers, and 3 with the capacity
// message (naming the writer's `file` and `line`) for another kind.
int selectCapacity(int kind, const SGCapacityInfo* video, int videoCount,
                   const SGCapacityInfo* audio, int audioCount, const SGCapacityInfo** list,
                   int* count, const char* file, int line);

}  // namespace StreamPackage
}  // namespace Zolva
