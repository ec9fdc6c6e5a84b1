#include "dvrip/src/config/LogItemText.h"

#include <sys/types.h>

#include <climits>
#include <cstdarg>
#include <cstdio>

#include <json/value.h>

#include "app/local/ILocales.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/LogTypeTable.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

typedef Component::TComPtr<Manager::ILocales> LocalePtr;

const char* const kParseLogItem = "Zolva::DVRIP::CDVRIPConfigManager::parseLogItem";
const char* const kParseLogItem2 = "Zolva::DVRIP::CDVRIPConfigManager::parseLogItem2";

LocalePtr localeOf(const char* operation)
{
    LocalePtr locale = Component::getLocalInstance<Manager::ILocales>();
    if (!locale)
        DVRIP_ERROR("%s::%s:%d Failed to get locale component!\n", __FILE__, operation, __LINE__);
    return locale;
}

// printf into a string of whatever length the values need.
__attribute__((format(printf, 2, 3))) void appendPrinted(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        size_t at = out.size();
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

// The six numbers of "yyyy-M-d h:m:s" (the pattern "%d-%d-%d %d:%d:%d");
// numbers that the text does not hold stay 0.
struct LogTime {
    int value[6] = {};
};

LogTime timeOf(const std::string& text)
{
    LogTime t;
    const char* p = text.c_str();
    static const char kAfter[6] = {'-', '-', ' ', ':', ':', '\0'};
    for (int k = 0; k < 6; ++k) {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (*p < '0' || *p > '9')
            break;
        long long v = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            v = v < INT_MAX ? v * 10 + (*p - '0') : v;
        v = negative ? -v : v;
        t.value[k] = static_cast<int>(v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : v));
        if (kAfter[k] == ' ')
            continue;  // the number's own blank skip takes any spacing
        if (kAfter[k] == '\0' || *p != kAfter[k])
            break;
        ++p;
    }
    return t;
}

std::string timeLine(const char* key, const LogTime& t)
{
    std::string line;
    appendPrinted(line, "%s:%4d/%02d/%02d/%02d/%02d/%02d\r\n", key, t.value[0], t.value[1], t.value[2], t.value[3],
                  t.value[4], t.value[5]);
    return line;
}

void cutDetail(std::string& detail, const char* operation)
{
    if (detail.size() <= kLogDetailLimit)
        return;
    DVRIP_TRACE("%s::%s:%d Log Version 2.0:The size of DetailContext  :%zd \n", __FILE__, operation, __LINE__,
                static_cast<ssize_t>(detail.size()));
    size_t k = detail.rfind('\n', kLogDetailLimit);
    detail.resize(k == std::string::npos ? kLogDetailLimit : k);
}

bool isWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The words (runs of ASCII letters and digits) of a text translated, the
// bytes between them as they are; then every occurrence of `name` cut out.
std::string translateWords(const LocalePtr& locale, const std::string& text, const std::string& name)
{
    std::string result;
    for (size_t i = 0; i < text.size();) {
        size_t j = i;
        bool word = isWordByte(text[i]);
        while (j < text.size() && isWordByte(text[j]) == word)
            ++j;
        if (word)
            result += locale->translate(text.substr(i, j - i));
        else
            result.append(text, i, j - i);
        i = j;
    }
    if (!name.empty()) {
        for (size_t pos = result.find(name); pos != std::string::npos; pos = result.find(name, pos))
            result.erase(pos, name.size());
    }
    return result;
}

// The translated copy of a detail. `name` is the member the value stands
// under (empty at the top), and is what its texts are cleaned of.
void translatedCopy(const LocalePtr& locale, const Json::Value& in, Json::Value& out, const std::string& name)
{
    switch (in.type()) {
    case Json::nullValue:
        break;
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
        out = in;
        break;
    case Json::stringValue:
        out = Json::Value(translateWords(locale, in.asString(), name));
        break;
    case Json::arrayValue:
        if (!Utils::jsonIsArrayOrNull(out))
            out = Json::Value();
        for (Json::ArrayIndex i = 0; i < in.size(); ++i) {
            out[i] = Json::Value();
            translatedCopy(locale, in[i], out[i], name);
        }
        break;
    case Json::objectValue:
        // Two names with one translation end in one member, the later one.
        if (!Utils::jsonIsObjectOrNull(out))
            out = Json::Value();
        for (auto it = in.begin(); it != in.end(); ++it) {
            const std::string member = it.name();
            Json::Value& target = out[locale->translate(member)];
            target = Json::Value();
            translatedCopy(locale, *it, target, member);
        }
        break;
    }
}

// The common loop of both variants. `fill` gives an item's code and lines;
// false when the item has no code.
template <class Fill>
void appendItems(CDVRIPConfigManager& manager, const Json::Value& items, std::string& text, int& count, Fill fill)
{
    const Json::ArrayIndex size = items.isArray() ? items.size() : 0;
    int entry = 0;
    for (Json::ArrayIndex j = 0; j < size; ++j) {
        const Json::Value& item = items[j];
        if (item.isNull())
            continue;
        tagLogEntryLines lines;
        if (!fill(item, lines)) {
            --count;
            continue;
        }
        if (entry != 0)
            text += '|';
        appendPrinted(text, "%s:%d\r\n", "RecordNo", entry);
        ++entry;
        manager.appendLogEntry(lines, text);
        if (text.size() >= kLogTextLimit) {
            DVRIP_TRACE("log size is over 24KB! i = %d\n", static_cast<int>(j));
            // The items left out are not the client's to wait for.
            for (Json::ArrayIndex rest = j + 1; rest < size; ++rest) {
                if (!items[rest].isNull())
                    --count;
            }
            break;
        }
    }
}

// Keeps the converter's nesting level for one object's rendering.
class CNestingLevel {
public:
    explicit CNestingLevel(int32_t& level) : m_level(level) { ++m_level; }
    ~CNestingLevel() { --m_level; }
    int32_t value() const { return m_level; }

private:
    int32_t& m_level;
};

}  // namespace

int CDVRIPConfigManager::appendLogEntry(const tagLogEntryLines& lines, std::string& text)
{
    text += lines.Type;
    text += lines.Username;
    text += lines.Operation;
    text += lines.Time;
    text += lines.Context;
    text += lines.DetailContext;
    return 0;
}

bool CDVRIPConfigManager::translateSingle(const Json::Value& in, const std::string& name, Json::Value& out)
{
    LocalePtr locale = localeOf("Zolva::DVRIP::CDVRIPConfigManager::translateSingle");
    if (!locale)
        return false;
    out = Json::Value(translateWords(locale, Utils::jsonToText(in), name));
    return true;
}

void CDVRIPConfigManager::RecursionInfo(const Json::Value& in, Json::Value& out)
{
    LocalePtr locale = localeOf("Zolva::DVRIP::CDVRIPConfigManager::RecursionInfo");
    if (locale)
        translatedCopy(locale, in, out, std::string());
}

int CDVRIPConfigManager::getLogDetailString(const Json::Value& value, std::string& text)
{
    switch (value.type()) {
    case Json::nullValue:
        return 0;
    case Json::intValue:
        appendPrinted(text, "%lld\n", static_cast<long long>(value.asLargestInt()));
        return 0;
    case Json::uintValue:
        appendPrinted(text, "%llu\n", static_cast<unsigned long long>(value.asLargestUInt()));
        return 0;
    case Json::realValue:
        appendPrinted(text, "%f\n", value.asDouble());
        return 0;
    case Json::booleanValue:
        text += value.asBool() ? "1\n" : "0\n";
        return 0;
    case Json::stringValue:
        text += value.asString();
        text += '\n';
        return 0;
    case Json::arrayValue:
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            if (i > 0)
                text += ',';
            if (getLogDetailString(value[i], text) != 0)
                return -1;
        }
        text += '\n';
        return 0;
    case Json::objectValue:
        break;
    }

    LocalePtr locale = localeOf("Zolva::DVRIP::CDVRIPConfigManager::getLogDetailString");
    if (!locale)
        return -1;
    const std::string data = locale->translate("Data");
    const std::string type = locale->translate("Type");
    const std::string index = locale->translate("CfgIndex");
    std::string dataText;
    std::string indexText;
    {
        CNestingLevel level(m_nesting);
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string name = it.name();
            if (name != data && name != type && name != index) {
                text += name;
                text += ':';
                if (getLogDetailString(*it, text) != 0)
                    return -1;
                continue;
            }
            // "Data" goes first without its name and "CfgIndex" after it,
            // both of the outermost object only; "Type" never shows.
            if (level.value() != 1)
                continue;
            if (name == data && getLogDetailString(*it, dataText) != 0)
                return -1;
            if (name == index) {
                indexText += name;
                indexText += ':';
                if (getLogDetailString(*it, indexText) != 0)
                    return -1;
            }
        }
    }
    text = dataText + indexText + text;
    return 0;
}

int CDVRIPConfigManager::parseLogItem(const Json::Value& items, std::string& text, int& count)
{
    LocalePtr locale = localeOf(kParseLogItem);
    if (!locale)
        return -1;
    CLogTypeTable* table = CLogTypeTable::instance();
    appendItems(*this, items, text, count, [&](const Json::Value& item, tagLogEntryLines& lines) {
        const std::string type = Utils::jsonToText(Utils::jsonMember(item, "Type"));
        const Json::Value& detail = Utils::jsonMember(item, "Detail");
        int code = type.find("Event") == std::string::npos
                       ? table->getType(type)
                       : table->getEventType(type, Utils::jsonToText(Utils::jsonMember(detail, "Code")));
        if (code == CLogTypeTable::kUnknown) {
            DVRIP_WARN("CDVRIPConfigManager::parseLogItem,type:%s\n", type.c_str());
            return false;
        }
        LogTime time = timeOf(Utils::jsonGetString(item, "Time"));
        lines.Username = "Username:" + Utils::jsonGetString(item, "User") + "\r\n";
        lines.Time = timeLine("Time", time);
        lines.Context = timeLine("Context", time);
        lines.Operation = "Operation:" + locale->translate(type) + "\r\n";
        appendPrinted(lines.Type, "%s:%d\r\n", "Type", code);
        if (!detail.isNull()) {
            Json::Value translated;
            translatedCopy(locale, detail, translated, std::string());
            std::string rendered;
            getLogDetailString(translated, rendered);
            cutDetail(rendered, kParseLogItem);
            lines.DetailContext = "DetailContext:" + rendered + "\r\n";
        }
        return true;
    });
    return 0;
}

int CDVRIPConfigManager::parseLogItem2(const Json::Value& items, std::string& text, int& count)
{
    appendItems(*this, items, text, count, [&](const Json::Value& item, tagLogEntryLines& lines) {
        int code = static_cast<int32_t>(Utils::jsonToWidth(Utils::jsonMember(item, "Type"), 32));
        if (code == CLogTypeTable::kUnknown)
            return false;
        LogTime time = timeOf(Utils::jsonGetString(item, "Time"));
        lines.Username = "Username:" + Utils::jsonGetString(item, "User") + "\r\n";
        lines.Time = timeLine("Time", time);
        lines.Context = "Context:" + Utils::jsonGetString(item, "Context") + "\r\n";
        lines.Operation = "Operation:" + Utils::jsonGetString(item, "Operation") + "\r\n";
        appendPrinted(lines.Type, "%s:%d\r\n", "Type", code);
        const Json::Value& detail = Utils::jsonMember(item, "Detail");
        if (detail.isString()) {
            std::string rendered = detail.asString();
            cutDetail(rendered, kParseLogItem2);
            lines.DetailContext = "DetailContext:" + rendered + "\r\n";
        }
        return true;
    });
    return 0;
}

}  // namespace DVRIP
}  // namespace Zolva
