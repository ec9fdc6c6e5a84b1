// JSON text helpers of the framework: the compact text that goes on the
// wire, the indented text of trace lines, the reader of received text, and
// the log form of a message, which never shows a password.
#pragma once

#include <cstddef>
#include <string>

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCFramework {

// Compact text (jsoncpp's compact form followed by "\n").
class JsonFastText {
public:
    explicit JsonFastText(const Json::Value& value, size_t reserve = 1024);
    const char* c_str() const { return m_text.c_str(); }
    size_t length() const { return m_text.size(); }
    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

// Indented text, for trace lines.
class JsonStyledText {
public:
    explicit JsonStyledText(const Json::Value& value, size_t reserve = 1024);
    const char* c_str() const { return m_text.c_str(); }
    size_t length() const { return m_text.size(); }

private:
    std::string m_text;
};

// Parses received text without throwing; depth and syntax errors fail.
class JsonTextReader {
public:
    bool parse(const char* begin, const char* end, Json::Value& root);
    bool parsed() const { return m_parsed; }

private:
    bool m_parsed = false;
};

// Indented text of a message for log lines: every member whose name speaks
// of a password (any case) shows "******" instead of its value.
std::string jsonLogText(const Json::Value& value);

} // namespace RPCFramework
} // namespace Zolva
