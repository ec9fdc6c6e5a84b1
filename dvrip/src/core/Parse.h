// Text helpers of the DVRIP command code: CParse cuts a text into items at a
// separator; strSplitFirst takes the text before the first separator;
// trimControlChars strips tab, CR and LF from both ends; ipToString and
// stringToIp convert between dotted IPv4 text and the address word of the
// DVRIP records (first octet in the lowest byte).
//
// A CParse object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zolva {
namespace DVRIP {

class CParse {
public:
    CParse();
    virtual ~CParse();

    CParse(const CParse&) = delete;
    CParse& operator=(const CParse&) = delete;

    // Clears the items, stores and splits the text. False (no items) for an
    // empty text or separator.
    bool parse(const std::string& text);
    // Separator of the next parse (any length; ":" at first).
    void setSpliter(const std::string& separator);
    // Whether items of the next parse are passed through trimControlChars.
    void setTrim(bool trim);
    // Index >= 0: that item, and the cursor moves behind it; negative: the
    // item after the one handed out last. Empty beyond the last item.
    std::string getItem(int index);
    // getItem read as a signed decimal number (0 when it is none).
    long getItemInt(int index);
    int count() const;

private:
    struct Internal;
    Internal* m_internal;
};

// Text split at every `separator` as CParse cuts it, empty fields kept (a
// separator at the end adds one); no fields for an empty text.
std::vector<std::string> splitFields(const std::string& text, const char* separator, bool trim);

// The first `width` bytes as text, cut at their first NUL; "" for null bytes.
std::string textUpToNul(const void* bytes, size_t width);

// Splits the first `limit` characters of source (all for 0 or a larger
// limit) at the first separator: token gets the text before it, rest the
// text after it; without a separator token gets the text and rest becomes
// empty. token and rest hold strlen(source) + 1 bytes; rest may be source.
// -1000 for a null or empty source or a null token or rest, else 0.
int strSplitFirst(char* source, char* token, char* rest, const char* separator, int limit);
// Removes tab, CR and LF from both ends of the first `limit` characters
// (all for 0 or a larger limit; characters beyond the limit are dropped).
// The number of characters removed.
int trimControlChars(char* text, int limit);
// "%d.%d.%d.%d" from the lowest byte up; out holds 16 bytes. Returns out.
char* ipToString(uint32_t address, char* out);
uint32_t stringToIp(const char* text);

}  // namespace DVRIP
}  // namespace Zolva
