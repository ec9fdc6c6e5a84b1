// Codec of the text parameter protocol carried by DVRIP command 0xF4: lines
// of name ":" value, a transaction line and a method line, then parameter
// blocks (envelopes) and an empty line.
//
// CDPSValueName is one pair, CDPStrEnvelope one parameter block,
// CDPStrParse a whole message. Plain values: built, used and destroyed by
// one thread; no I/O except the dump functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Zolva {
namespace DVRIP {

class CDPSValueName {
public:
    // Names and values longer than this (after blanks are removed) are cut.
    static constexpr size_t maxFieldLength = 254;

    CDPSValueName() = default;
    CDPSValueName(const std::string& name, const std::string& value) : m_name(name), m_value(value) {}

    // Blanks (spaces) are skipped anywhere; the name runs up to the first
    // ':', the value is the rest of the line. -1 without ':' or with an
    // empty name (the pair is then unchanged), else 0.
    int parse(const std::string& line);
    const std::string& getName() const { return m_name; }
    const std::string& getValue() const { return m_value; }
    void setName(const char* text);
    // Null sets the empty value.
    void setValue(const char* text);

private:
    std::string m_name;
    std::string m_value;
};

class CDPStrEnvelope {
public:
    // Cuts the block at each CRLF (text after the last CRLF is ignored) and
    // parses each line; the "ParameterName" pair is kept apart.
    explicit CDPStrEnvelope(const std::string& block);

    // False when a line of the block was no pair.
    bool valid() const { return m_valid; }
    int getParameterCount() const { return static_cast<int>(m_params.size()); }
    const std::vector<CDPSValueName>& getParameters() const { return m_params; }
    // Copies the parameter name with its terminator; -1 when it needs more
    // than size bytes (or for a null buffer).
    int getParameterName(char* buffer, size_t size) const;
    const std::string& parameterName() const { return m_paramName.getValue(); }
    int serialize(std::string& out) const;
    void dump() const;

private:
    std::vector<CDPSValueName> m_params;
    CDPSValueName m_paramName{"ParameterName", ""};
    bool m_valid = true;
};

class CDPStrParse {
public:
    enum MethodType {
        methodNone = 0,
        methodGetParameterNames = 1,
        methodSetParameterNames = 2,
        methodGetParameterValues = 3,
        methodSetParameterValues = 4,
        methodAddObject = 5,
        methodDeleteObject = 6,
        methodInform = 7,
        methodAction = 8,
    };

    explicit CDPStrParse(const std::string& text);
    ~CDPStrParse();

    CDPStrParse(const CDPStrParse&) = delete;
    CDPStrParse& operator=(const CDPStrParse&) = delete;

    // 0 or -1; together with hasError() it tells the outcome: 0 with the
    // error flag clear is a complete message, 0 with it set an incomplete
    // one, -1 a malformed one.
    int parse(const std::string& text);
    bool hasError() const { return m_error; }
    int getType(int& type, int& response) const;
    uint32_t getTransactionID() const;
    int getEnvelopeCount() const { return m_count; }
    const CDPStrEnvelope* getEnvelope(int index) const;
    int getMethodName(std::string& out) const;
    int serialize(std::string& out) const;
    // Writes "TransactionID:%u\r\nMethod:%s\r\nParameterName:%s\r\n" with
    // the method name plus "Response" and envelope 0's parameter name into
    // buffer (size bytes). -1 (nothing useful written) for a null buffer, a
    // message without envelope or a result that does not fit.
    int buildResponse(char* buffer, size_t size) const;
    int buildResponse(std::string& out) const;
    void dump() const;

private:
    int fail();
    void clearEnvelopes();

    int m_count = 0;
    std::vector<CDPStrEnvelope*> m_envelopes;
    CDPSValueName m_transaction;
    int m_type = methodNone;
    int m_response = 0;
    bool m_error = true;
};

}  // namespace DVRIP
}  // namespace Zolva
