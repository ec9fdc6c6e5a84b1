// CServerInfoCopy: a ServerInfo whose texts it owns, so that a client
// module or proxy can keep the login record it was given after the caller's
// texts are gone. Not locked: its owner guards it.
#pragma once

#include <string>

#include "infra/component/ServerInfo.h"

namespace Zolva {
namespace RPCFramework {

class CServerInfoCopy {
public:
    CServerInfoCopy();
    CServerInfoCopy(const CServerInfoCopy&) = delete;
    CServerInfoCopy& operator=(const CServerInfoCopy&) = delete;

    // Copies every text that is present and the numbers as they are; the
    // unused 32-bit field stays 0. False (and the record reset) when the
    // address is null.
    bool assign(const Component::ServerInfo& info);
    // Forgets every text and resets the record to zero.
    void clear();

    // Texts absent in the source stay null here.
    const Component::ServerInfo& get() const { return m_info; }
    Component::ServerInfo& get() { return m_info; }

    // Replaces one text field (null removes it). `field` must point into
    // this record, e.g. &copy.get().clientType.
    void setText(const char* Component::ServerInfo::*field, const char* text);

private:
    enum { textCount = 13 };
    std::string m_texts[textCount];
    Component::ServerInfo m_info;
};

} // namespace RPCFramework
} // namespace Zolva
