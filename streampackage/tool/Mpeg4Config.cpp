#include "streampackage/tool/Mpeg4Config.h"

namespace Zolva {
namespace StreamPackage {

namespace {

bool isConfigStart(uint8_t code)
{
    switch (code) {
    case 0x00:  // video object
    case 0x01:
    case 0x20:  // video object layer
    case 0xB0:  // visual object sequence
    case 0xB2:  // user data
    case 0xB3:  // group of VOPs
    case 0xB5:  // visual object
        return true;
    default:
        return false;
    }
}

}  // namespace

Mpeg4ConfigSpan findMpeg4Config(const uint8_t* data, size_t size)
{
    Mpeg4ConfigSpan span;
    if (!data || size < 4) {
        return span;
    }
    for (size_t i = 0; i + 4 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) {
            continue;
        }
        if (!span.started) {
            if (isConfigStart(data[i + 3])) {
                span.begin = i;
                span.started = true;
            }
        } else if (data[i + 3] == 0xB6) {
            span.end = i;
            span.complete = true;
            return span;
        }
    }
    return span;
}

}  // namespace StreamPackage
}  // namespace Zolva
