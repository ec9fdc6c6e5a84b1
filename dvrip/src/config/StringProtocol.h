// The text parameter protocol of command 0xF4: the request's lines name a
// transaction, a method and parameters by dotted name; each known parameter
// passes its own rights check and is served by its item handler, and the
// request is answered with one 0xF4 message of the same line form.
//
// The item table (StringProtocol.cpp) is one row per parameter name: its
// handler per method, how its rights are checked and its dynamic-link type.
// Items that this device does not serve yet answer OnUnsupportedItem.
//
// Runs on the DVRIP service thread with the operation of the connection.
#pragma once

#include <functional>
#include <string>

namespace Zolva {
namespace DVRIP {

class CmdsConfigUpdate;

namespace Config {

// One parameter of a 0xF4 request as its item handler sees it.
struct F4Request {
    CmdsConfigUpdate& operation;
    const std::string& whole;        // the request text up to its first NUL
    const std::string& method;       // "" until a Method line was read
    const std::string& transaction;  // "" until a TransactionID line was read
    int index;                       // the row of the parameter name
    std::string& itemText;           // goes after the FaultCode line
    std::string& faultText;          // replaces "Error" in the FaultCode line
    std::string& afterName;          // lines directly after the ParameterName line
};

typedef int (*F4Handler)(F4Request& request);

// What a handler returns when it ran nothing: the result word stays.
constexpr int f4Unchanged = -0x7FFFFFFF;

// The message row of 0xF4; 0 once answered, -1 without a request.
int onStringProtocol(CmdsConfigUpdate& operation);

// The value of `key` (which carries its ':') at its first occurrence in the
// text, up to the next "\r\n"; "" when the key or the line end is missing.
std::string f4Value(const std::string& text, const std::string& key);
// The first occurrence read like atoi; `present` says whether it was there.
int f4Int(const std::string& text, const std::string& key, bool* present = nullptr);

// Runs fn on the text's lines up to the first empty one, each cut at ':'
// into key and value (trimmed of tabs, CR and LF); fn returns false to stop.
void eachF4Line(const std::string& text, const std::function<bool(const std::string&, const std::string&)>& fn);

int GetDynamicLinkType(int index);
int OnUnsupportedItem(F4Request& request);

// The dynamic sub-connection items.
int onAckSubChannel(F4Request& request);
int onDynamicLinkItem(F4Request& request);
int onTalkItem(F4Request& request);
int onCompressControl(F4Request& request);
int onAddSubConn(F4Request& request);
int onDeleteSubConn(F4Request& request);
int onRegSubLink(F4Request& request);

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
