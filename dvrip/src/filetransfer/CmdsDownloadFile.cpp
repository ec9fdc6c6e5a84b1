#include "dvrip/src/filetransfer/CmdsDownloadFile.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/filetransfer/LoadExportBlackWhite.h"
#include "dvrip/src/filetransfer/ListFile.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr uint8_t kCommand = 0xD2;
constexpr uint32_t kStartMark = 100000;
constexpr uint32_t kChunk = 1024;

std::atomic<unsigned int> g_sendWaitMs{10000};

enum Result : uint8_t {
    resultNoAuthority = 2,
    resultRefused = 3,
    resultEnd = 4,
    resultChunk = 5,
    resultStopped = 6,
    resultNotStarted = 7,
    resultReady = 8,
    resultFailed = 9,
    resultAccepted = 10,
};

const char* listNameOf(const std::string& path)
{
    if (path.find("WhiteList") != std::string::npos)
        return "WhiteList";
    if (path.find("BlackList") != std::string::npos)
        return "BlackList";
    return "";
}

}  // namespace

COperation* makeDownloadFile(conn* c)
{
    return new CmdsDownloadFile(c);
}

void CmdsDownloadFile::setSendWait(unsigned int ms)
{
    g_sendWaitMs = ms;
}

CmdsDownloadFile::CmdsDownloadFile(conn* c)
    : m_transfer(transferIdle),
      m_closing(false),
      m_fileLength(0),
      m_sentLength(0),
      m_startTag(),
      m_loader(new CLoadExportBlackWhite)
{
    m_OprConn = c;
}

CmdsDownloadFile::~CmdsDownloadFile()
{
    // Stop the sending before waiting for the loader's thread, which runs
    // it; the file goes with the thread's last step.
    m_closing = true;
    m_transfer = transferIdle;
    m_loader.reset();
}

int CmdsDownloadFile::OnOpStCheckAuthority()
{
    if (allowedOrRefused(kCommand))
        return m_state;
    m_sendHead[8] = 0;
    m_sendHead[9] = 1;
    m_sendHead[10] = resultNoAuthority;
    std::memcpy(m_sendHead + 12, m_pDVRIPHead + 12, 4);
    SendBackHead(0, m_sendHead);
    return m_state;
}

int CmdsDownloadFile::OnOpStOnCommand()
{
    m_state = stateFinished;
    if (m_pDVRIPHead[9] != 1) {
        DVRIP_WARN("CmdsDownloadFile::OnOpStEndDataSafe() dvrip.dvrip_p[1]: %d,line : %d\n", m_pDVRIPHead[9],
                   __LINE__);
        return m_state;
    }
    if (m_pDVRIPHead[8] == 0)
        onStart();
    else if (m_pDVRIPHead[8] == 1)
        onStop();
    return m_state;
}

void CmdsDownloadFile::onStart()
{
    DVRIP_INFO("CmdsDownloadFile::OnOpStBlackWhiteListFile(): Download Start!!\n");
    resetReplyHead(kCommand);
    m_sendHead[8] = 0;
    m_sendHead[9] = 1;
    std::memcpy(m_sendHead + 12, m_pDVRIPHead + 12, 4);
    // One export at a time per connection: the running one still uses the
    // path.
    const bool accepted = m_loader->isThreadOver() && analysePacket();
    if (!accepted) {
        DVRIP_WARN("CmdsDownloadFile::OnOpStBlackWhiteListFile() File name error\n");
        m_sendHead[10] = resultRefused;
    } else {
        m_transfer = transferExporting;
        m_sendHead[10] = resultAccepted;
        writeLE32(m_sendHead + 16, kStartMark);
        std::memcpy(m_startTag, m_pDVRIPHead + 12, 4);
    }
    if (SendBackHead(0, m_sendHead) < 0)
        DVRIP_WARN("CmdsDownloadFile::SendBack(): SBM failed\n");
    if (!accepted)
        return;
    if (!m_loader->start(listTypeOf(m_path), CLoadExportBlackWhite::exportList, m_path,
                         CLoadExportBlackWhite::Proc(&CmdsDownloadFile::sendFileBack, this))) {
        sendFileBack(1);
    }
}

bool CmdsDownloadFile::analysePacket()
{
    uint32_t length = 0;
    const uint8_t* ext = extension(length);
    std::string text(reinterpret_cast<const char*>(ext), length);
    std::vector<std::pair<std::string, std::string>> lines;
    if (!splitListText(text, 3, true, lines)) {
        DVRIP_WARN("CmdsDownloadFile::AnalysePacket() Wrong head\n");
        return false;
    }
    bool ok = false;
    for (const auto& line : lines) {
        if (line.first.find("Type") == std::string::npos) {
            DVRIP_WARN("CmdsDownloadFile::AnalysePacket(): NO Type. line : %d\n", __LINE__);
            return false;
        }
        char tick[32];
        std::snprintf(tick, sizeof tick, "%" PRIu64, static_cast<uint64_t>(Infra::CTime::getCurrentMilliSecond()));
        ok = listFilePath(std::string("export_") + tick + "_", line.second, m_path);
    }
    return ok;
}

void CmdsDownloadFile::onStop()
{
    DVRIP_INFO("CmdsDownloadFile::request_over()  Stop\n");
    resetReplyHead(kCommand);
    m_sendHead[8] = 2;
    m_sendHead[9] = 1;
    std::memcpy(m_sendHead + 12, m_pDVRIPHead + 12, 4);
    if (m_transfer.exchange(transferIdle) == transferIdle) {
        DVRIP_INFO("CmdsDownloadFile::request_over(): not start yet,But request stop. line : %d\n", __LINE__);
        m_sendHead[10] = resultNotStarted;
    } else {
        m_sendHead[10] = resultStopped;
    }
    if (SendBackHead(0, m_sendHead) < 0)
        DVRIP_WARN("CmdsDownloadFile::SendBack(): SBM failed\n");
}

void CmdsDownloadFile::sendFileBack(int result)
{
    // This thread builds its messages apart from the service thread's.
    uint8_t header[kDvripHeaderSize] = {};
    header[kHdrCmd] = kCommand;
    header[kHdrVer] = dvripVersionByte();
    header[9] = 1;
    std::memcpy(header + 12, m_startTag, 4);
    writeLE32(header + 16, kStartMark);

    CListFile file;
    bool ready = false;
    if (result != 0) {
        DVRIP_WARN("CmdsDownloadFile::sendFileBack() Export File Failed line : %d\n", __LINE__);
    } else if (!file.openForReading(m_path)) {
        DVRIP_WARN("CmdsDownloadFile::sendFileBack() Open %s error line : %d\n", m_path.c_str(), __LINE__);
    } else {
        int64_t length = file.length();
        if (length >= 0 && length <= INT32_MAX) {
            m_fileLength = static_cast<int32_t>(length);
            m_sentLength = 0;
            ready = true;
        }
    }
    header[8] = 3;
    header[10] = ready ? resultReady : resultFailed;
    const std::string text = std::string("Type:") + listNameOf(m_path) +
                             "\r\nFileLength:" + std::to_string(m_fileLength) + "\r\n\r\n";
    DVRIP_TRACE("CmdsDownloadFile::AckData() ackdata.c_str(): %s\n", text.c_str());
    std::vector<uint8_t> message;
    message.reserve(kDvripHeaderSize + text.size());
    message.assign(header, header + kDvripHeaderSize);
    writeLE32(message.data() + kHdrExtLen, static_cast<uint32_t>(text.size()));
    message.insert(message.end(), text.begin(), text.end());
    queue(message.data(), static_cast<uint32_t>(message.size()));

    if (ready) {
        if (!returnFile(header, file))
            DVRIP_WARN("CmdsDownloadFile::sendFileBack(): ReturnFile error line : %d\n", __LINE__);
        file.close();
        header[8] = 1;
        header[10] = resultEnd;
        writeLE32(header + kHdrExtLen, 0);
        writeLE32(header + 16, static_cast<uint32_t>(m_sentLength));
        queue(header, kDvripHeaderSize);
    } else {
        DVRIP_WARN("CmdsDownloadFile::sendFileBack() PerpareData something is error line : %d\n", __LINE__);
    }
    file.close();
    CListFile::remove(m_path);
}

bool CmdsDownloadFile::returnFile(uint8_t* header, CListFile& file)
{
    int expected = transferExporting;
    if (!m_transfer.compare_exchange_strong(expected, transferSending)) {
        DVRIP_INFO("CmdsDownloadFile::ReturnFile() Stop DownLoad\n");
        return false;
    }
    header[8] = 1;
    header[10] = resultChunk;
    uint8_t message[kDvripHeaderSize + kChunk];
    for (;;) {
        long n = file.read(message + kDvripHeaderSize, kChunk);
        if (n <= 0)
            break;
        if (m_transfer.load() == transferIdle) {
            DVRIP_INFO("CmdsDownloadFile::ReturnFile() Stop DownLoad\n");
            return false;
        }
        writeLE32(header + kHdrExtLen, static_cast<uint32_t>(n));
        writeLE32(header + 16, static_cast<uint32_t>(m_sentLength));
        std::memcpy(message, header, kDvripHeaderSize);
        if (!queue(message, kDvripHeaderSize + static_cast<uint32_t>(n))) {
            DVRIP_WARN("CmdsDownloadFile::ReturnFile() chunk not sent, transfer ends. line: %d\n", __LINE__);
            return false;
        }
        m_sentLength += static_cast<int32_t>(n);
    }
    if (m_sentLength != m_fileLength) {
        DVRIP_WARN("CmdsDownloadFile::ReturnFile() send error, lost data.line : %d\n", __LINE__);
        return false;
    }
    DVRIP_INFO("CmdsDownloadFile::ReturnFile() send success.....\n");
    return true;
}

bool CmdsDownloadFile::queue(const uint8_t* data, uint32_t length)
{
    const uint64_t deadline = Infra::CTime::getCurrentMilliSecond() + g_sendWaitMs.load();
    for (;;) {
        if (m_closing.load())
            return false;
        if (SendRaw(0, data, length) >= 0)
            return true;
        // The queue is full: the peer reads slowly, or not at all.
        if (m_transfer.load() == transferIdle || Infra::CTime::getCurrentMilliSecond() >= deadline)
            return false;
        Infra::CThread::sleep(10);
    }
}

}  // namespace DVRIP
}  // namespace Zolva
