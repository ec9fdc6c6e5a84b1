#include "dvrip/src/core/Parse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "dvrip/src/core/DvripLog.h"

namespace Zolva {
namespace DVRIP {

struct CParse::Internal {
    std::string strSrc;
    std::string strSpliter = ":";
    bool trim = true;
    int cursor = 0;
    std::vector<std::string> items;
};

CParse::CParse() : m_internal(new Internal) {}

CParse::~CParse()
{
    m_internal->items.clear();
    delete m_internal;
}

void CParse::setSpliter(const std::string& separator)
{
    m_internal->strSpliter = separator;
}

void CParse::setTrim(bool trim)
{
    m_internal->trim = trim;
}

bool CParse::parse(const std::string& text)
{
    Internal& d = *m_internal;
    d.items.clear();
    d.cursor = 0;
    d.strSrc = text;
    // Items end at the first zero byte, as in the C form of the text.
    size_t length = std::strlen(text.c_str());
    if (length == 0 || d.strSpliter.empty()) {
        DVRIP_ERROR("strSrc or strSpliter empty\n");
        return false;
    }
    // One pass over the text: an item per separator, so a long text of
    // separators costs no more than its length.
    const std::string& sep = d.strSpliter;
    const char* src = text.c_str();
    size_t at = 0;
    for (;;) {
        const char* hit = static_cast<const char*>(
            memmem(src + at, length - at, sep.data(), sep.size()));
        size_t end = hit != nullptr ? static_cast<size_t>(hit - src) : length;
        std::string item(src + at, end - at);
        if (d.trim && !item.empty()) {
            trimControlChars(&item[0], 0);
            item.resize(std::strlen(item.c_str()));
        }
        d.items.push_back(std::move(item));
        if (hit == nullptr)
            break;
        at = end + sep.size();
        if (at >= length) {
            // A text that ends with the separator has an empty last item.
            d.items.emplace_back();
            break;
        }
    }
    return true;
}

std::string CParse::getItem(int index)
{
    Internal& d = *m_internal;
    if (index >= 0)
        d.cursor = index + 1;
    else if (d.cursor <= static_cast<int>(d.items.size()))
        ++d.cursor;  // stays put past the end, so the cursor cannot overflow
    if (d.cursor < 1 || d.cursor > static_cast<int>(d.items.size()))
        return std::string();
    return d.items[static_cast<size_t>(d.cursor - 1)];
}

long CParse::getItemInt(int index)
{
    std::string item = getItem(index);
    return std::strtol(item.c_str(), nullptr, 10);
}

int CParse::count() const
{
    return static_cast<int>(m_internal->items.size());
}

std::vector<std::string> splitFields(const std::string& text, const char* separator, bool trim)
{
    std::vector<std::string> fields;
    if (text.empty())
        return fields;
    CParse parse;
    parse.setSpliter(separator);
    parse.setTrim(trim);
    if (!parse.parse(text))
        return fields;
    for (int i = 0; i < parse.count(); ++i)
        fields.push_back(parse.getItem(i));
    return fields;
}

std::string textUpToNul(const void* bytes, size_t width)
{
    if (bytes == nullptr || width == 0)
        return std::string();
    const char* text = static_cast<const char*>(bytes);
    const void* nul = std::memchr(text, 0, width);
    return std::string(text, nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : width);
}

int strSplitFirst(char* source, char* token, char* rest, const char* separator, int limit)
{
    if (source == nullptr || source[0] == '\0' || token == nullptr || rest == nullptr)
        return -1000;
    size_t length = std::strlen(source);
    size_t n = (limit <= 0 || static_cast<size_t>(limit) > length) ? length : static_cast<size_t>(limit);
    std::string considered(source, n);
    size_t at = std::string::npos;
    size_t sepLength = separator ? std::strlen(separator) : 0;
    if (sepLength > 0)
        at = considered.find(separator);
    if (at == std::string::npos) {
        std::memcpy(token, considered.data(), n);
        token[n] = '\0';
        rest[0] = '\0';
        return 0;
    }
    std::memcpy(token, considered.data(), at);
    token[at] = '\0';
    size_t restLength = n - at - sepLength;
    std::memcpy(rest, considered.data() + at + sepLength, restLength);
    rest[restLength] = '\0';
    return 0;
}

namespace {
bool isControl(char c)
{
    return c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

int trimControlChars(char* text, int limit)
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    size_t length = std::strlen(text);
    size_t n = (limit <= 0 || static_cast<size_t>(limit) > length) ? length : static_cast<size_t>(limit);
    size_t front = 0;
    while (front < n && isControl(text[front]))
        ++front;
    std::memmove(text, text + front, n - front);
    size_t end = n - front;
    text[end] = '\0';
    size_t back = 0;
    while (end > 0 && isControl(text[end - 1])) {
        text[--end] = '\0';
        ++back;
    }
    return static_cast<int>(front + back);
}

char* ipToString(uint32_t address, char* out)
{
    if (out == nullptr)
        return out;
    std::snprintf(out, 16, "%d.%d.%d.%d", static_cast<int>(address & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                  static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 24) & 0xFF));
    return out;
}

uint32_t stringToIp(const char* text)
{
    if (text == nullptr)
        return 0;
    auto number = [](const char* p) -> uint32_t {
        // strtoll saturates instead of overflowing; only the low byte counts.
        return static_cast<uint32_t>(static_cast<unsigned long long>(std::strtoll(p, nullptr, 10)) & 0xFF);
    };
    uint32_t word = number(text);
    unsigned dots = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '.') {
            ++dots;
            word |= number(p + 1) << ((8 * dots) % 32);
        }
    }
    return word;
}

}  // namespace DVRIP
}  // namespace Zolva
