// Reads a frame's body where its property map puts it, as a client of the
// parser components does: "framebodylen" bytes at getData() + "headerlen".
// The body must lie in the frame's bytes or right behind them (where a
// rebuilt body goes), and under AddressSanitizer every byte of it must be
// addressable: a body outside the memory the data object reaches fails with
// the map's values instead of ending the run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mediaparser/streamparser/IStreamParser.h"

#if defined(__SANITIZE_ADDRESS__)
#define VL_BODY_CHECK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VL_BODY_CHECK_ASAN 1
#endif
#endif
#ifdef VL_BODY_CHECK_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace FrameBodyCheck {

inline ::testing::AssertionResult readBody(const Zolva::StreamParser::FrameInfoMap& map,
                                           Zolva::StreamParser::IStreamParserData* data, std::vector<uint8_t>& body)
{
    body.clear();
    const auto header = map.find("headerlen");
    const auto length = map.find("framebodylen");
    if (header == map.end() || length == map.end())
        return ::testing::AssertionFailure() << "no \"headerlen\" or \"framebodylen\"";
    const int64_t at = header->second;
    const int64_t n = length->second;
    const int64_t frame = data ? data->getLength() : 0;
    auto where = [&] {
        return "headerlen " + std::to_string(at) + ", framebodylen " + std::to_string(n) + ", frame bytes " +
               std::to_string(frame);
    };
    if (at < 0 || n < 0)
        return ::testing::AssertionFailure() << "no place: " << where();
    if (n == 0)
        return ::testing::AssertionSuccess();
    if (!data || !data->getData())
        return ::testing::AssertionFailure() << "a body without bytes: " << where();
    if (!(at + n <= frame || at == frame))
        return ::testing::AssertionFailure() << "neither in the frame nor right behind it: " << where();
    const uint8_t* p = data->getData() + at;
#ifdef VL_BODY_CHECK_ASAN
    if (const void* bad = __asan_region_is_poisoned(const_cast<uint8_t*>(p), size_t(n)))
        return ::testing::AssertionFailure() << "body byte " << (static_cast<const uint8_t*>(bad) - p)
                                             << " is not addressable: " << where();
#endif
    body.assign(p, p + n);
    return ::testing::AssertionSuccess();
}

} // namespace FrameBodyCheck
