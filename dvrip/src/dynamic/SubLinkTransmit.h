// CSubLinkTransmit: the message sender of a dynamic link that carries the
// JSON notifications of the 0xF6 adaptor instead of media. A message is
// the caller's 32-byte header, a JSON body and optional binary data; it
// goes out through a NetTransmit session in pieces of at most 32768 bytes,
// each behind the header with its length (bytes 4..7) and, when the
// message is split, its piece counter (byte 15). Also answers the link's
// keep-alives with a bare 0xB1 header.
//
// Owned by the link's operation object; its calls run under the dynamic
// link manager's lock, the session's workers send on their own threads.
#pragma once

#include <cstdint>
#include <memory>

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}
namespace NetFramework {
class CSock;
}
namespace NetTransmit {
class CSession;
struct ClientInfo;
}  // namespace NetTransmit

namespace DVRIP {

class CSubLinkTransmit {
public:
    static constexpr uint32_t maxPiece = 32768;

    // sessionId: the login session of the link (the sender's user id).
    CSubLinkTransmit(NetFramework::CSock* link, int sessionId);
    ~CSubLinkTransmit();
    CSubLinkTransmit(const CSubLinkTransmit&) = delete;
    CSubLinkTransmit& operator=(const CSubLinkTransmit&) = delete;

    // 0 when every piece was taken, -1 when the session refused one, -2
    // when a packet could not be made.
    int transmit(const uint8_t header[32], const Json::Value& body, const Memory::CPacket* data, int* queued);
    void keepAlive();
    int putPacket(const Memory::CPacket& packet, int last, int* queued);
    bool started() const { return m_started; }

private:
    // A packet of the header (length and, when split, counter set) and
    // `length` bytes of `payload`; invalid when it cannot be made.
    static Memory::CPacket piece(const uint8_t header[32], const uint8_t* payload, uint32_t length, int counter,
                                 bool headerOnly = false);

    std::unique_ptr<NetTransmit::CSession> m_session;
    std::unique_ptr<NetTransmit::ClientInfo> m_client;
    uint32_t m_status = 0;
    bool m_started = false;
};

}  // namespace DVRIP
}  // namespace Zolva
