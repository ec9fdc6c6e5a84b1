#include "mediaparser/streamparser/FrameData.h"

#include <cstring>
#include <new>

namespace Zolva {
namespace StreamParser {

namespace {

// Where [body, body + bodyLength) starts inside [frame, frame + length), or
// -1 when it does not lie there whole. Compared as addresses: a rebuilt body
// lies in a buffer of its own.
int64_t placeInside(const uint8_t* frame, int32_t length, const uint8_t* body, int32_t bodyLength)
{
    if (!frame || !body)
        return -1;
    const uintptr_t f = uintptr_t(frame);
    const uintptr_t b = uintptr_t(body);
    if (b < f || b - f > uintptr_t(length) || uintptr_t(bodyLength) > uintptr_t(length) - (b - f))
        return -1;
    return int64_t(b - f);
}

Memory::TSharedPtr<IStreamParserData> view(uint8_t* data, int32_t length)
{
    return Memory::TSharedPtr<IStreamParserData>(new CStreamParserDataImpl(data, length));
}

} // namespace

Memory::TSharedPtr<IStreamParserData> takeFrameData(SP_FRAME_INFO& f, FrameCopy copy)
{
    // A record without bytes (a ZVAV trailer met without its frame carries
    // a length but no pointer) hands out no length either.
    if (!f.frameptr || f.framedatalen < 0) {
        f.bodyptr = nullptr;
        f.framebodylen = 0;
        return view(f.frameptr, 0);
    }
    const int32_t length = f.framedatalen;
    if (!f.bodyptr || f.framebodylen < 0)
        f.framebodylen = 0;
    const int64_t at = placeInside(f.frameptr, length, f.bodyptr, f.framebodylen);
    const bool rebuilt = at < 0 && f.framebodylen > 0;
    if (at < 0 && !rebuilt) {
        f.bodyptr = nullptr;
        f.framebodylen = 0;
    }
    if (copy == FrameCopy::whenRebuilt && !rebuilt)
        return view(f.frameptr, length);

    const size_t size = size_t(length) + (rebuilt ? size_t(f.framebodylen) : 0);
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    if (!block) {
        if (copy == FrameCopy::always)
            return Memory::TSharedPtr<IStreamParserData>();
        f.bodyptr = nullptr;
        f.framebodylen = 0;
        return view(f.frameptr, length);
    }
    std::memcpy(block.get(), f.frameptr, size_t(length));
    if (rebuilt) {
        std::memcpy(block.get() + length, f.bodyptr, size_t(f.framebodylen));
        f.bodyptr = block.get() + length;
    } else if (f.bodyptr) {
        f.bodyptr = block.get() + at;
    }
    f.frameptr = block.get();
    return Memory::TSharedPtr<IStreamParserData>(new CStreamParserDataImpl(std::move(block), length));
}

} // namespace StreamParser
} // namespace Zolva
