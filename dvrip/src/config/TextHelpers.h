// Text and address helpers of the configuration commands, also used by the
// server core and the other command handlers: decimal text without the C
// library's parsing, one value out of "key:value\r\n" lines, checks of
// IPv4 and IPv6 address texts, and texts into and out of records and
// tables. No state; any thread (formatDecimal's buffer is per thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

// "%d" of the value in a 32-byte buffer that the next call on this thread
// reuses.
const char* formatDecimal(int32_t value);
// Sum of (character code - 48) x 10^(position from the end), wrapping in 32
// bits; no sign, no digit check. 0 for null.
int32_t parseDecimal(const char* text);
// The value after the first occurrence of `key` (plain text, anywhere), its
// next ':' and the blanks after it, up to the next "\r\n". 0 found (copied
// with a terminating zero); -1 key or colon missing; -2 no line end; -3 the
// value does not fit `size` bytes with its zero. The buffer is untouched on
// every failure.
int getTextValue(const char* text, const char* key, char* buffer, int size);
// sscanf's reading of "%d" conversions: `format` holds "%d" or "%Nd"
// (a field width, the sign counted in it), blanks that match any run of
// white space (none too), and other characters that must match. Numbers
// wrap in 32 bits instead of overflowing. Stores at most `count` values and
// returns how many conversions succeeded before the first mismatch; the
// values after it are left alone.
int scanDecimals(const char* text, const char* format, int32_t* values, int count);
// The text of one time section of a schedule, "%d %02d:%02d:%02d-%02d:%02d:%02d":
// the section's flag or mask, then start and end as hour, minute and second.
std::string formatTimeSection(const int32_t numbers[7]);
// Reads such a text with the same pattern (at most two digits per time
// field). False, with all seven numbers 0, when it does not give all seven.
bool parseTimeSection(const char* text, int32_t numbers[7]);
// Field `index` of a "name:value" line cut at every ':', each field
// trimmed of tabs, carriage returns and line feeds: 0 the name, 1 the value
// (which so ends at a further ':'); "" for an empty line or a line with
// fewer fields.
std::string GetRealValue(const std::string& line, int index);
// Dotted-quad IPv4 text.
bool isValidIPv4Address(const char* text);
// IPv6 text, with an optional "%scope" (not empty, no second '%'); no
// brackets or ports.
bool isValidIPv6Address(const char* text);
// Whether two IPv6 texts share their first `prefix` bits: true for two
// empty texts, false for a null or invalid text and for a prefix outside
// 0..128.
bool isSameIPv6Prefix(const char* a, const char* b, int32_t prefix);

// The number behind `key` in a text of "\r\n"-ended lines: the text from the
// first ':' at or after the key's first occurrence up to the next "\r\n",
// read like atoi (blanks, a sign, digits; 32-bit wrap). 0 found; -1 when the
// key, the colon or the line end is missing or the value is empty or longer
// than 32 characters, with `value` left alone.
int GetNumberValue(const std::string& text, const char* key, uint32_t& value);
// The first dotted IPv4 address in the text behind "rtsp://" (the host, or
// failing that a later one): runs of digits and up to three dots, each run
// cut at its fourth dot, checked as a dotted quad. At most `maxLength`
// characters go to `out`. 0 found; -1 for another scheme or no address.
int GetIpFromRtspUrl(std::string& out, const std::string& url, size_t maxLength);
// A table value's text where only a string counts: anything else reads as
// "" (a member's text is Utils::jsonGetString).
std::string textOf(const Json::Value& value);
// At most width - 1 characters of `text` into a record field of `width`
// bytes; the rest of the field is left as it is (the caller zeroed it), so
// the field always ends with a zero.
void copyText(uint8_t* field, size_t width, const std::string& text);

// Drops the whole lines that do not fit an area of `area` bytes with its
// terminating zero, so that no half line reaches the peer.
void cutToArea(std::string& text, size_t area);

}  // namespace DVRIP
}  // namespace Zolva
