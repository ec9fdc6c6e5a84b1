// Facts and text readers that several device-information queries share:
// the network interfaces by kind, the product's build date, and one value
// out of a request's "key value terminator" text. No state; the DVRIP
// service thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "infra/component/Component.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Media {
class IDevVideoEnc;
class IDevVideoIn;
}  // namespace Media

namespace DVRIP {
namespace Query {

// The video encoder of a channel's stream, the video input of a channel.
Component::TComPtr<Media::IDevVideoEnc> encoderOf(int channel, int stream);
Component::TComPtr<Media::IDevVideoIn> videoInputOf(int channel);

// A name of a protocol table and its code.
struct NamedCode {
    const char* name;
    int code;
};

// The code of the first row named exactly `name`; -1 when none is.
int codeOfName(const NamedCode* table, size_t count, const std::string& name);
template <size_t N>
int codeOfName(const NamedCode (&table)[N], const std::string& name)
{
    return codeOfName(table, N, name);
}

struct NetInterfaceCounts {
    int wired = 0;   // names beginning with "eth"
    int mobile = 0;  // named "3G"
};

// The network application's interfaces by kind; none without the
// component or when it cannot list them.
NetInterfaceCounts countNetInterfaces();

// Year, month and day of a "BuildDate" text: its first three runs of
// digits, whatever stands between them. False, with 2000-01-01, for
// anything else.
bool parseBuildDate(const Json::Value& item, int& year, int& month, int& day);

// The characters between `key` and the next `terminator` after it, into
// `out` with a terminating zero. False when the key or the terminator is
// missing or the value does not fit (length >= size); `out` is zeroed
// first either way.
bool getTextField(std::string_view text, const char* key, const char* terminator, char* out, size_t size);

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
