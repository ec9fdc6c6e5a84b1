#include "dvrip/src/core/Filter.h"

#include <cstdio>
#include <cstring>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/auth/SessionGate.h"
#include "infra/component/Client.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {

int DvrNetRegisterFilter(conn* c, tagFilterObject* filter)
{
    if (c == nullptr || filter == nullptr)
        return 0;
    size_t at = 0;
    for (; at < c->filters.size(); ++at) {
        tagFilterObject* node = c->filters[at];
        if (node->priority > filter->priority)
            break;
        if (node->callback == filter->callback)
            return 0;
    }
    filter->c = c;
    c->filters.insert(c->filters.begin() + static_cast<std::ptrdiff_t>(at), filter);
    return 0;
}

int DvrNetUnRegisterFilter(conn* c, const char* name)
{
    if (c == nullptr || name == nullptr)
        return -1;
    for (size_t i = 0; i < c->filters.size(); ++i) {
        tagFilterObject* f = c->filters[i];
        if (f->name == name) {
            c->filters.erase(c->filters.begin() + static_cast<std::ptrdiff_t>(i));
            if (f->cleanup)
                f->cleanup(f);
            return 0;
        }
    }
    return -1;
}

void DvrNetUnRegisterAllFilters(conn* c)
{
    while (!c->filters.empty()) {
        tagFilterObject* f = c->filters.front();
        c->filters.erase(c->filters.begin());
        if (f->cleanup)
            f->cleanup(f);
    }
}

bool PreLoginGate(conn* c, tagMsgHdr* message)
{
    if (c->loggedIn)
        return true;
    uint8_t cmd = message->data[kHdrCmd];
    if (cmd == 0xF6) {
        if (PreLoginF6Allowed(c, message->data))
            return true;
        // A session the gate refuses is no mistake a client of that login
        // makes: a connection left open could go on guessing.
        DVRIP_WARN("%s,%d 0xF6 call of session %u refused before login, closing the connection\n", __FILE__,
                   __LINE__, readLE32(message->data + 24));
        connRequestClose(c);
        return false;
    }
    switch (cmd) {
    case 0xA0:
    case 0xF1:
    case 0xF4:
    case 0x98:
    case 0xA4:
    case 0x10:
    case 0x64:
    case 0xA9:
        return true;
    default:
        DVRIP_WARN("%s,%d command 0x%02x before login, closing the connection\n", __FILE__, __LINE__, cmd);
        connRequestClose(c);
        return false;
    }
}

bool PreLoginF6Allowed(conn* c, const uint8_t* header)
{
    // Calls on behalf of a logged-in main connection named in the header,
    // from the peer that logged it in: no other connection may reach that
    // login's JSON-RPC session.
    const uint32_t session = readLE32(header + 24);
    if (!f6SessionAllowed(c, session))
        return false;
    NetCoreSecondLink(c, session);
    return true;
}

int DvrNetRunFilters(conn* c, tagMsgHdr* message)
{
    // What this thread sends to c meanwhile answers this message (plain
    // even when the message asks for TLS).
    ConnRequestScope scope(c);
    if (!PreLoginGate(c, message))
        return filterConsumed;
    // Components see the client of this request only: a login's client left
    // as current by an earlier request must not lend itself to this one.
    Component::Detail::resetCurrentClient();
    int result = 0;
    // A filter may not add or remove filters of its own connection while it
    // runs, but walk by index all the same.
    for (size_t i = 0; i < c->filters.size(); ++i) {
        tagFilterObject* f = c->filters[i];
        if (f->callback == nullptr)
            continue;
        result = f->callback(f, message);
        if (result == filterClose) {
            c->errFlag = 1;
            break;
        }
        if (result == filterConsumed)
            break;
    }
    return result;
}

namespace {

struct History {
    Infra::CMutex lock;
    uint8_t entries[5][kDvripHeaderSize] = {};
    int next = 0;
};

History& history()
{
    static History h;
    return h;
}

}  // namespace

void CommandHistory::record(const uint8_t* header)
{
    History& h = history();
    Infra::CGuard guard(h.lock);
    if (h.next > 4)
        h.next = 0;
    if (header[kHdrCmd] == 0xA1)
        return;
    std::memcpy(h.entries[h.next], header, kDvripHeaderSize);
    // A login may carry its user name and password in the header: the
    // history is shown on the console, so they are not kept.
    if (header[kHdrCmd] == 0xA0)
        std::memset(h.entries[h.next] + 8, 0, 16);
    ++h.next;
}

std::string CommandHistory::dump()
{
    History& h = history();
    Infra::CGuard guard(h.lock);
    std::string out;
    char text[16];
    int start = h.next > 4 ? 0 : h.next;
    for (int i = 0; i < 5; ++i) {
        const uint8_t* e = h.entries[(start + i) % 5];
        std::snprintf(text, sizeof text, "Command No%d\n", i);
        out += text;
        for (int line = 0; line < 2; ++line) {
            std::snprintf(text, sizeof text, "%04x: ", line);
            out += text;
            for (int b = 0; b < 16; ++b) {
                std::snprintf(text, sizeof text, "%02X ", e[line * 16 + b]);
                out += text;
            }
            out += "  ";
            for (int b = 0; b < 16; ++b)
                out += static_cast<char>(e[line * 16 + b]);
            out += "\r\n";
        }
        out += "\n";
    }
    return out;
}

}  // namespace DVRIP
}  // namespace Zolva
