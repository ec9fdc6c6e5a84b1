#include "dvrip/src/config/TextHelpers.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/core/TcpConnector.h"

namespace Zolva {
namespace DVRIP {

namespace {

// The address part of an IPv6 text, without a valid "%scope".
bool ipv6Part(const char* text, std::string& address)
{
    const char* percent = std::strchr(text, '%');
    if (percent == nullptr) {
        address = text;
        return true;
    }
    if (percent[1] == '\0' || std::strchr(percent + 1, '%') != nullptr)
        return false;
    address.assign(text, static_cast<size_t>(percent - text));
    return true;
}

bool parseIPv6(const char* text, uint8_t bytes[16])
{
    std::string address;
    return ipv6Part(text, address) && isIPv6Literal(address.c_str()) &&
           ::inet_pton(AF_INET6, address.c_str(), bytes) == 1;
}

}  // namespace

const char* formatDecimal(int32_t value)
{
    thread_local char buffer[32];
    std::memset(buffer, 0, sizeof buffer);
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

int32_t parseDecimal(const char* text)
{
    if (text == nullptr)
        return 0;
    size_t length = std::strlen(text);
    uint32_t sum = 0;
    uint32_t scale = 1;
    for (size_t i = length; i-- > 0;) {
        uint32_t digit = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])) - 48);
        sum += digit * scale;
        scale *= 10u;
    }
    return static_cast<int32_t>(sum);
}

int getTextValue(const char* text, const char* key, char* buffer, int size)
{
    if (text == nullptr || key == nullptr || *key == '\0')
        return -1;
    const char* at = std::strstr(text, key);
    if (at == nullptr)
        return -1;
    const char* colon = std::strchr(at + std::strlen(key), ':');
    if (colon == nullptr) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return -1;
    }
    const char* value = colon + 1;
    while (*value == ' ')
        ++value;
    const char* end = std::strstr(value, "\r\n");
    if (end == nullptr) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return -2;
    }
    size_t length = static_cast<size_t>(end - value);
    if (buffer == nullptr || size <= 0 || length >= static_cast<size_t>(size)) {
        DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
        return -3;
    }
    std::memcpy(buffer, value, length);
    buffer[length] = '\0';
    return 0;
}

int scanDecimals(const char* text, const char* format, int32_t* values, int count)
{
    if (text == nullptr || format == nullptr || values == nullptr)
        return 0;
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* p = text;
    int done = 0;
    for (const char* f = format; *f != '\0' && done < count;) {
        if (blank(*f)) {
            while (blank(*p))
                ++p;
            ++f;
            continue;
        }
        if (*f != '%') {
            if (*p++ != *f++)
                return done;
            continue;
        }
        int width = 0;
        for (++f; *f >= '0' && *f <= '9'; ++f)
            width = width < 100000 ? width * 10 + (*f - '0') : width;
        if (*f++ != 'd')
            return done;
        while (blank(*p))
            ++p;
        int used = 0;
        bool negative = false;
        if (*p == '-' || *p == '+') {
            negative = *p++ == '-';
            ++used;
        }
        uint32_t v = 0;
        int digits = 0;
        for (; (width == 0 || used < width) && *p >= '0' && *p <= '9'; ++used, ++digits)
            v = v * 10u + static_cast<uint32_t>(*p++ - '0');
        if (digits == 0)
            return done;
        values[done++] = static_cast<int32_t>(negative ? 0u - v : v);
    }
    return done;
}

namespace {
constexpr char kTimeSectionPattern[] = "%d %02d:%02d:%02d-%02d:%02d:%02d";
}

std::string formatTimeSection(const int32_t n[7])
{
    char text[96];
    std::snprintf(text, sizeof text, kTimeSectionPattern, n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
    return text;
}

bool parseTimeSection(const char* text, int32_t numbers[7])
{
    if (scanDecimals(text, kTimeSectionPattern, numbers, 7) == 7)
        return true;
    for (int k = 0; k < 7; ++k)
        numbers[k] = 0;
    return false;
}

bool isValidIPv4Address(const char* text)
{
    return text != nullptr && isIPv4Literal(text);
}

bool isValidIPv6Address(const char* text)
{
    uint8_t bytes[16];
    return text != nullptr && parseIPv6(text, bytes);
}

bool isSameIPv6Prefix(const char* a, const char* b, int32_t prefix)
{
    if (a == nullptr || b == nullptr)
        return false;
    if (*a == '\0' && *b == '\0')
        return true;
    uint8_t x[16];
    uint8_t y[16];
    if (!parseIPv6(a, x) || !parseIPv6(b, y))
        return false;
    if (prefix < 0 || prefix > 128)
        return false;
    int words = prefix / 16;
    for (int w = 0; w < words; ++w) {
        if (x[2 * w] != y[2 * w] || x[2 * w + 1] != y[2 * w + 1])
            return false;
    }
    int rest = prefix % 16;
    if (rest == 0)
        return true;
    unsigned wx = (static_cast<unsigned>(x[2 * words]) << 8) | x[2 * words + 1];
    unsigned wy = (static_cast<unsigned>(y[2 * words]) << 8) | y[2 * words + 1];
    return (wx >> (16 - rest)) == (wy >> (16 - rest));
}

std::string GetRealValue(const std::string& line, int index)
{
    if (line.empty()) {
        DVRIP_DEBUG("%s::%s:%d 0 == strData.size!\n", __FILE__, "Zolva::DVRIP::CmdsConfigUpdate::GetRealValue",
                    __LINE__);
        return std::string();
    }
    std::vector<std::string> items = splitFields(line, ":", true);
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)]
                                                                   : std::string();
}

int GetNumberValue(const std::string& text, const char* key, uint32_t& value)
{
    if (text.empty() || key == nullptr)
        return -1;
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return -1;
    const size_t colon = text.find(':', at);
    if (colon == std::string::npos)
        return -1;
    const size_t end = text.find("\r\n", colon);
    if (end == std::string::npos)
        return -1;
    const size_t length = end - colon - 1;
    if (length == 0 || length > 32)
        return -1;
    // atoi's reading, wrapping instead of overflowing; only the line's own
    // value, so that blanks never lead into the next line.
    int32_t number = 0;
    scanDecimals(text.substr(colon + 1, length).c_str(), "%d", &number, 1);
    value = static_cast<uint32_t>(number);
    return 0;
}

int GetIpFromRtspUrl(std::string& out, const std::string& url, size_t maxLength)
{
    static const char kScheme[] = "rtsp://";
    if (url.compare(0, sizeof kScheme - 1, kScheme) != 0)
        return -1;
    const std::string rest = url.substr(sizeof kScheme - 1, 255);
    size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] < '0' || rest[i] > '9') {
            ++i;
            continue;
        }
        size_t start = i;
        int dots = 0;
        for (; i < rest.size(); ++i) {
            if (rest[i] >= '0' && rest[i] <= '9')
                continue;
            if (rest[i] == '.' && dots < 3) {
                ++dots;
                continue;
            }
            break;
        }
        // A candidate that reaches the end of the text counts too: a URL
        // without port or path ends in its host.
        const std::string candidate = rest.substr(start, i - start);
        if (dots == 3 && isValidIPv4Address(candidate.c_str())) {
            out = candidate.substr(0, maxLength);
            return 0;
        }
        ++i;  // behind the character that ended the candidate
    }
    return -1;
}

void cutToArea(std::string& text, size_t area)
{
    if (area == 0 || text.size() < area)
        return;
    const size_t end = area >= 3 ? text.rfind("\r\n", area - 3) : std::string::npos;
    text.resize(end == std::string::npos ? 0 : end + 2);
}

std::string textOf(const Json::Value& value)
{
    return value.isString() ? value.asString() : std::string();
}

void copyText(uint8_t* field, size_t width, const std::string& text)
{
    if (width == 0)
        return;
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

}  // namespace DVRIP
}  // namespace Zolva
