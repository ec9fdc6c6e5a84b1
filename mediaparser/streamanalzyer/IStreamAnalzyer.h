// The two interfaces between the stream analyzer and its readers: the
// analyzer drives a reader through IStreamAnalzyer, and the reader hands
// every frame to an IFrameCallBack.
#pragma once

#include <cstdint>

#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

class CLogicData;

// Frame sink. The records are the caller's locals and the bytes they point
// to lie in the logic data or in the reader's own copies: a sink copies what
// it keeps before the reader receives its next input.
class IFrameCallBack {
public:
    virtual ~IFrameCallBack() = default;
    // ex may be null.
    virtual int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex) = 0;
};

// A stream reader as the analyzer and the component front end see it.
class IStreamAnalzyer {
public:
    virtual ~IStreamAnalzyer() = default;
    // Scans the window, delivers every complete frame, and consumes up to the
    // start of what is incomplete. 0, or an internal code.
    virtual int ParseData(CLogicData* data, IFrameCallBack* sink) = 0;
    // The reader's record stream type.
    virtual int GetStreamType() = 0;
    virtual bool GetParam(const char* name, int64_t* value) = 0;
    virtual bool SetOption(const char* name, int64_t value) = 0;
    // 0 when the reader is ready; anything else fails its creation.
    virtual int Init() = 0;
    // End of input: readers that hold back a frame deliver it here.
    virtual int FlushData(CLogicData* data, IFrameCallBack* sink) = 0;
    // Called before every ParseData with the key set through "encryptkey_aes".
    virtual int SetEncryptKey(int keyType, const uint8_t* key, int keyLength) = 0;
};

} // namespace StreamParser
} // namespace Zolva
