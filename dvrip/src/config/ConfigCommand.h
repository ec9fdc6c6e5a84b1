// The tables that CmdsConfigUpdate dispatches by:
//  - CommandRow: one row per configuration type (and sub-type) of the
//    binary query 0xA3 and change 0xC1, in ConfigTypeTable.cpp. A row names
//    its query form (R, T, S, L or a handler) and change form (F, P, X or a
//    handler) and the converter behind them: a RecordSpec or TextSpec of the
//    record engine, or converter functions where a record needs code.
//  - MessageRow: the other commands of the configuration handler (0x23,
//    0x24, 0xA8, 0xC6, 0xD0, 0xF4, 0xF5), in ConfigMessageTable.cpp.
// A type without a row answers "not valid" to a query (byte 19 = 2) and
// "not supported" to a change (byte 8 = 3); so does a sub-type that its
// type's rows do not name. A command without a row is logged and not
// answered.
//
// Handlers run on the DVRIP service thread with the request of one message;
// the shared reply buffer and the connection's CmdsConfigUpdate are theirs
// until they return.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Zolva {
namespace DVRIP {

class CABuffer;
class CmdsConfigUpdate;

namespace Config {

struct RecordSpec;
struct TextSpec;

// One 0xA3 or 0xC1 request as its handler sees it.
struct ConfigRequest {
    CmdsConfigUpdate& operation;
    const uint8_t* head;       // the 32-byte request header
    const uint8_t* ext;        // the extension, bounded by the bytes received
    uint32_t extLength;
    uint8_t* reply;            // the 32-byte reply header being built
    CABuffer& replies;         // the shared reply buffer of the query
    // Change: a text that goes after the reply header (the frame sets the
    // header's extension length to its length).
    std::string replyText;

    uint8_t type() const { return head[16]; }
    uint8_t subType() const { return head[24]; }
    // The extension as text, up to its first NUL.
    std::string extText() const;
    // Query: the reply header with extension length `length`, then the bytes.
    bool appendRecord(const void* data, uint32_t length);
    // Query: the reply header alone, extension length 0, byte 19 = result.
    bool appendHeader(uint8_t result);
};

// Converter functions of the forms. get: 0 on success; set: result flags.
typedef int (*RecordGetFn)(uint8_t* record, uint32_t length);
typedef int (*RecordSetFn)(const uint8_t* record, uint32_t length);
typedef int (*TextGetFn)(std::string& text);
typedef int (*TextSetFn)(const std::string& text);
// Query handlers append to the reply buffer (nothing: the frame answers
// result 2); change handlers return the result flags.
typedef int (*RequestHandlerFn)(ConfigRequest& request);

// Result flags of a change that the converters set themselves (the store's
// come from CConfigAccess::result()): the change takes effect after a
// restart; the record or text was refused.
constexpr int kNeedReboot = 0x02;
constexpr int kValidateFailed = 0x20;

enum class QueryForm : uint8_t {
    none,
    record,   // R(n): n zeroed bytes, get; appended when it returns 0
    text,     // T: text get; appended when it returns 0 and is shorter than 1024
    string,   // S: text get, its result not looked at; appended as it is
    listed,   // L(n): n zeroed bytes, get, its result not looked at; appended
    handler,
};

enum class ChangeForm : uint8_t {
    none,
    fixed,    // F(n): an extension of another length returns 4; else set
    passed,   // P: set (extension, its length); a text converter (or setText) gets the text
    text,     // X: set (the extension as text, up to its first NUL)
    handler,
};

enum QueryOption : uint8_t {
    queryMarksByte24 = 1u << 0,  // the reply's byte 24 is 1
};

constexpr int16_t anySubType = -1;

struct CommandRow {
    uint8_t type;
    int16_t subType = anySubType;  // anySubType: the type does not dispatch on byte 24
    QueryForm query = QueryForm::none;
    uint32_t querySize = 0;        // R and L
    uint8_t queryOptions = 0;
    ChangeForm change = ChangeForm::none;
    uint32_t changeSize = 0;       // F
    // The converter: a record description of the record engine ...
    const RecordSpec* record = nullptr;
    const TextSpec* text = nullptr;
    // ... or functions.
    RecordGetFn getRecord = nullptr;
    RecordSetFn setRecord = nullptr;
    TextGetFn getText = nullptr;
    TextSetFn setText = nullptr;
    RequestHandlerFn queryHandler = nullptr;
    RequestHandlerFn changeHandler = nullptr;
};

// A command of the configuration handler besides 0xA3 and 0xC1 (the return
// value is not used).
struct MessageRow {
    uint8_t command;
    int (*handler)(CmdsConfigUpdate& operation);
};

std::span<const CommandRow> configTypeRows();

// What the frame runs of a row between its reply header and its answer:
// the query form (appending to the request's reply buffer) and the change
// form (its result flags).
void runQueryForm(const CommandRow& row, ConfigRequest& request);
int runChangeForm(const CommandRow& row, ConfigRequest& request);
std::span<const MessageRow> configMessageRows();

// The row of a type and sub-type; null when there is none. `typeKnown` says
// whether any row names the type.
const CommandRow* findConfigType(uint8_t type, uint8_t subType, bool& typeKnown);

// Tests put rows of their own in place of the built-in ones (an empty span
// restores them). Not for use while requests run.
void setConfigTypeRowsForTest(std::span<const CommandRow> rows);
void setConfigMessageRowsForTest(std::span<const MessageRow> rows);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
