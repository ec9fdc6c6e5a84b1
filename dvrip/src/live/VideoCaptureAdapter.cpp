#include "dvrip/src/live/VideoCaptureAdapter.h"

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/live/VideoCaptureHelper.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace DVRIP {

CVideoCaptureAdapter::CVideoCaptureAdapter(conn* c)
    : m_conn(c), m_helpers(static_cast<size_t>(maxChannels) * maxStreamTypes, nullptr)
{
}

CVideoCaptureAdapter::~CVideoCaptureAdapter()
{
    for (CVideoCaptureHelper*& helper : m_helpers) {
        delete helper;
        helper = nullptr;
    }
}

bool CVideoCaptureAdapter::hasSlot(int channel, int streamType)
{
    return channel >= 0 && channel < maxChannels && streamType >= 0 && streamType < maxStreamTypes;
}

CVideoCaptureHelper*& CVideoCaptureAdapter::slot(int channel, int streamType)
{
    return m_helpers[static_cast<size_t>(channel) * maxStreamTypes + static_cast<size_t>(streamType)];
}

CVideoCaptureHelper* CVideoCaptureAdapter::getCaptureHelper(int channel, int streamType)
{
    if (!hasSlot(channel, streamType) || m_conn == nullptr)
        return nullptr;
    NetFramework::CSock* sock;
    {
        Infra::CGuard guard(*m_conn->connLock);
        // A look only: a connection without media links gets no table.
        sock = m_conn->subsock.get(static_cast<size_t>(channel));
    }
    CVideoCaptureHelper*& helper = slot(channel, streamType);
    // A media link bound again replaces the old one, which the core has
    // shut down: a helper on the old socket could never deliver again.
    if (helper != nullptr && sock != nullptr && sock->IsValid() && helper->mediaSocket() != sock) {
        DVRIP_INFO("%s:%d, ch:%d st:%d media link was bound again\n", __FILE__, __LINE__, channel, streamType);
        delete helper;
        helper = nullptr;
    }
    if (helper == nullptr && sock != nullptr && sock->IsValid())
        helper = new CVideoCaptureHelper(m_conn, sock, channel, streamType);
    return helper;
}

void CVideoCaptureAdapter::sendRefuse(int channel)
{
    if (m_conn == nullptr)
        return;
    uint8_t header[kDvripHeaderSize] = {};
    header[kHdrCmd] = kCmdMediaPiece;
    header[16] = 1;
    tagMsgHdr message;
    message.data = header;
    message.len = kDvripHeaderSize;
    // Command field 0: the ordinary queue of the main socket.
    message.cmd = 0;
    message.aux1 = static_cast<uint32_t>(channel);
    DvrNetSendChain(m_conn, &message);
}

}  // namespace DVRIP
}  // namespace Zolva
