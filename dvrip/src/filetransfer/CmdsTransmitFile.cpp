#include "dvrip/src/filetransfer/CmdsTransmitFile.h"

#include <cstdlib>
#include <cstring>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/filetransfer/LoadExportBlackWhite.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr uint8_t kCommand = 0xD1;
constexpr uint32_t kLoadMark = 240000;

// The token of the handler that owns the upload; 0 while none does.
std::atomic<uint64_t> g_owner{0};
std::atomic<uint64_t> g_nextToken{0};

enum Result : uint8_t {
    resultAccepted = 1,
    resultLoadStarted = 3,
    resultRefused = 10,
    resultBusy = 11,
    resultNotWritten = 14,
    resultNoAuthority = 15,
    resultLoaded = 16,
    resultFormatError = 17,
    resultSyncFailed = 18,
};

}  // namespace

COperation* makeTransmitFile(conn* c)
{
    return new CmdsTransmitFile(c);
}

bool CmdsTransmitFile::uploadBusy()
{
    return g_owner.load() != 0;
}

CmdsTransmitFile::CmdsTransmitFile(conn* c)
    : m_token(++g_nextToken),
      m_phase(phaseIdle),
      m_announced(0),
      m_received(0),
      m_writeFailed(false),
      m_action(0),
      m_endTag(),
      m_loader(new CLoadExportBlackWhite)
{
    m_OprConn = c;
}

CmdsTransmitFile::~CmdsTransmitFile()
{
    // The loader stops a running load and waits for its thread, so the
    // result callback is over before the upload is given up.
    m_loader.reset();
    if (m_phase.load() != phaseIdle)
        abandon();
}

int CmdsTransmitFile::OnOpStCheckAuthority()
{
    if (allowedOrRefused(kCommand))
        return m_state;
    m_sendHead[8] = 0;
    m_sendHead[10] = resultNoAuthority;
    sendReply();
    return m_state;
}

int CmdsTransmitFile::OnOpStOnCommand()
{
    m_state = stateFinished;
    if (m_pDVRIPHead[9] == 0) {
        DVRIP_WARN("CmdsTransmitFile::Do : Transmit Update File. no realization\n");
        return m_state;
    }
    if (m_pDVRIPHead[9] != 1)
        return m_state;
    resetReplyHead(kCommand);
    switch (m_pDVRIPHead[8]) {
    case 0:
        onDescribe();
        break;
    case 1:
        onData();
        break;
    case 2:
        if (!onEnd())
            return m_state;  // answered already
        break;
    default:
        DVRIP_WARN("CmdsTransmitFile::OnOpStBlackWhiteListFile(): dvrip_p[0] :%d error. line : %d\n",
                   m_pDVRIPHead[8], __LINE__);
        return m_state;
    }
    sendReply();
    return m_state;
}

void CmdsTransmitFile::onDescribe()
{
    m_sendHead[8] = 0;
    uint64_t idle = 0;
    if (!g_owner.compare_exchange_strong(idle, m_token)) {
        DVRIP_WARN("CmdsTransmitFile::OnOpStBlackWhiteListFile(): Already have a connection is Load "
                   "BlackWhiteListFile. line : %d\n",
                   __LINE__);
        m_sendHead[10] = resultBusy;
        return;
    }
    if (!parseDescribePacket()) {
        m_file.close();
        m_phase = phaseIdle;
        g_owner.store(0);
        m_sendHead[10] = resultRefused;
        return;
    }
    m_phase = phaseReceiving;
    m_sendHead[10] = resultAccepted;
}

bool CmdsTransmitFile::parseDescribePacket()
{
    uint32_t length = 0;
    const uint8_t* ext = extension(length);
    std::string text(reinterpret_cast<const char*>(ext), length);
    std::vector<std::pair<std::string, std::string>> lines;
    if (!splitListText(text, 5, false, lines)) {
        DVRIP_WARN("CmdsTransmitFile::ParseDescribePacket(): Wrong head. line : %d\n", __LINE__);
        return false;
    }
    m_announced = 0;
    m_received = 0;
    m_writeFailed = false;
    m_action = 0;
    m_path.clear();
    bool typeOk = false;
    long announced = 0;
    for (const auto& line : lines) {
        if (line.first.find("Type") != std::string::npos) {
            typeOk = listFilePath("", line.second, m_path);
            DVRIP_INFO("CmdsTransmitFile::ParseDescribePacket(): FilePath  : %s \n", m_path.c_str());
        } else if (line.first.find("Action") != std::string::npos) {
            if (line.second.find("Cover") != std::string::npos)
                m_action = 1;
            else if (line.second.find("Append") != std::string::npos)
                m_action = 2;
        } else if (line.first.find("FileLength") != std::string::npos) {
            announced = std::strtol(line.second.c_str(), nullptr, 10);
        } else {
            DVRIP_WARN("CmdsTransmitFile::ParseDescribePacket(): this key should never appear. line : %d\n",
                       __LINE__);
            return false;
        }
    }
    if (!typeOk || m_action == 0 || announced < 1 || announced > static_cast<long>(maxFileLength)) {
        DVRIP_WARN("CmdsTransmitFile::ParseDescribePacket(): No Type Action or Wrong Action or No FileLength. "
                   "line : %d\n",
                   __LINE__);
        return false;
    }
    m_announced = static_cast<uint32_t>(announced);
    if (!m_file.create(m_path)) {
        DVRIP_ERROR("CmdsTransmitFile::ParseDescribePacket(): can not create File In SD : %s. line: %d\n",
                    m_path.c_str(), __LINE__);
        return false;
    }
    DVRIP_INFO("CmdsTransmitFile::ParseDescribePacket(): Create File SUCCESS!  File path : %s\n", m_path.c_str());
    return true;
}

void CmdsTransmitFile::onData()
{
    m_sendHead[8] = 1;
    m_sendHead[10] = resultNotWritten;
    uint32_t length = 0;
    const uint8_t* data = extension(length);
    if (g_owner.load() != m_token || m_phase.load() != phaseReceiving || !m_file.isOpen()) {
        DVRIP_WARN("CmdsTransmitFile::SaveTransmitDate(): no upload of this connection. line : %d\n", __LINE__);
        return;
    }
    if (static_cast<uint64_t>(m_received) + length > m_announced) {
        DVRIP_WARN("CmdsTransmitFile::SaveTransmitDate(): %u bytes pass the announced %u. line : %d\n",
                   m_received + length, m_announced, __LINE__);
        return;
    }
    size_t written = m_file.write(data, length);
    m_received += static_cast<uint32_t>(written);
    if (written < length) {
        m_writeFailed = true;
        DVRIP_ERROR("CmdsTransmitFile::SaveTransmitDate(): Write Failure. line : %d\n", __LINE__);
        return;
    }
    DVRIP_TRACE("transmit file...accept file length is %u\n", m_received);
    m_sendHead[10] = resultAccepted;
}

bool CmdsTransmitFile::onEnd()
{
    DVRIP_INFO("CmdsTransmitFile::OnOpStBlackWhiteListFile()--transmit over!!\n");
    m_sendHead[8] = 2;
    m_sendHead[10] = resultNotWritten;
    if (g_owner.load() != m_token || m_phase.load() != phaseReceiving) {
        DVRIP_WARN("CmdsTransmitFile::OnOpStBlackWhiteListFile(): no upload of this connection. line : %d\n",
                   __LINE__);
        return true;
    }
    m_file.close();
    if (m_writeFailed || m_received != m_announced) {
        DVRIP_WARN("CmdsTransmitFile::OnOpStBlackWhiteListFile(): Recv File Error. File_Size : %u Recv_Size : %u "
                   "line : %d\n",
                   m_announced, m_received, __LINE__);
        abandon();
        return true;
    }
    m_sendHead[10] = resultLoadStarted;
    writeLE32(m_sendHead + 16, kLoadMark);
    std::memcpy(m_endTag, m_pDVRIPHead + 12, 4);
    m_phase = phaseLoading;
    // The end is answered before the load can report.
    sendReply();
    DVRIP_INFO("---CmdsTransmitFile::SyncData()\n");
    if (!m_loader->start(listTypeOf(m_path), CLoadExportBlackWhite::load, m_path,
                         CLoadExportBlackWhite::Proc(&CmdsTransmitFile::sendStateBack, this))) {
        sendStateBack(2);
    }
    return false;
}

void CmdsTransmitFile::sendStateBack(int result)
{
    uint8_t header[kDvripHeaderSize] = {};
    header[kHdrCmd] = kCommand;
    header[kHdrVer] = dvripVersionByte();
    header[8] = 3;
    header[9] = 1;
    std::memcpy(header + 12, m_endTag, 4);
    writeLE32(header + 16, kLoadMark);
    switch (result) {
    case 0:
        header[10] = resultLoaded;
        DVRIP_INFO("CmdsTransmitFile::sendStateBack : Load file Success\n");
        break;
    case 1:
        header[10] = resultFormatError;
        DVRIP_WARN("CmdsTransmitFile::sendStateBack : Load file Format_Error line : %d\n", __LINE__);
        break;
    default:
        header[10] = resultSyncFailed;
        DVRIP_WARN("CmdsTransmitFile::sendStateBack : Load file Sync Failed (%d) line : %d\n", result, __LINE__);
        break;
    }
    // Free the upload before the peer hears that it is over.
    abandon();
    if (SendBackHead(0, header) < 0)
        DVRIP_WARN("CmdsTransmitFile::sendStateBack() SBM failed. line : %d\n", __LINE__);
}

void CmdsTransmitFile::abandon()
{
    m_file.close();
    if (!m_path.empty())
        CListFile::remove(m_path);
    m_phase = phaseIdle;
    uint64_t mine = m_token;
    g_owner.compare_exchange_strong(mine, 0);
}

void CmdsTransmitFile::sendReply()
{
    m_sendHead[9] = 1;
    std::memcpy(m_sendHead + 12, m_pDVRIPHead + 12, 4);
    if (SendBackHead(0, m_sendHead) < 0)
        DVRIP_WARN("CmdsTransmitFile::SendBack() SBM failed. line : %d\n", __LINE__);
}

}  // namespace DVRIP
}  // namespace Zolva
