#include "mediaparser/streamanalzyer/StreamAnalyzer.h"

#include <new>

#include "mediaparser/streamanalzyer/avistream/AVIStream.h"
#include "mediaparser/streamanalzyer/company/CrearoStream.h"
#include "mediaparser/streamanalzyer/company/DongYangStream.h"
#include "mediaparser/streamanalzyer/company/FixedHeaderStreams.h"
#include "mediaparser/streamanalzyer/company/HikPrivateStream.h"
#include "mediaparser/streamanalzyer/company/HikPsStream.h"
#include "mediaparser/streamanalzyer/company/IfvStream.h"
#include "mediaparser/streamanalzyer/company/KaerStream.h"
#include "mediaparser/streamanalzyer/company/LiyuanStream.h"
#include "mediaparser/streamanalzyer/company/SearchedEndStreams.h"
#include "mediaparser/streamanalzyer/company/SsavStream.h"
#include "mediaparser/streamanalzyer/company/StarStream.h"
#include "mediaparser/streamanalzyer/company/StarStreamEx.h"
#include "mediaparser/streamanalzyer/flvstream/FlvStream.h"
#include "mediaparser/streamanalzyer/psstream/PSStream.h"
#include "mediaparser/streamanalzyer/rawstream/RawH264Stream.h"
#include "mediaparser/streamanalzyer/rawstream/RawH265Stream.h"
#include "mediaparser/streamanalzyer/rawstream/RawMPEG2Stream.h"
#include "mediaparser/streamanalzyer/rawstream/RawMPEG4Stream.h"
#include "mediaparser/streamanalzyer/rawstream/RawSvacStream.h"
#include "mediaparser/streamanalzyer/rmstream/RMStream.h"
#include "mediaparser/streamanalzyer/rtpstream/RTPStream.h"
#include "mediaparser/streamanalzyer/tsstream/TSStream.h"
#include "mediaparser/streamanalzyer/vobstream/VOBStream.h"
#include "mediaparser/streamanalzyer/wavstream/WavStream.h"
#include "mediaparser/streamanalzyer/zvavstream/ZLAVStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/ZVOldStream.h"

namespace Zolva {
namespace StreamParser {

CStreamAnalyzer::CStreamAnalyzer(int32_t sizeHint) : m_sizeHint(sizeHint) {}

CStreamAnalyzer::~CStreamAnalyzer()
{
    releaseReader();
}

int CStreamAnalyzer::prepare(int32_t streamType)
{
    m_streamType = streamType;
    m_probe.init(m_sizeHint);
    return m_main.init(m_sizeHint);
}

IStreamAnalzyer* CStreamAnalyzer::createStreamAnalyzer(int32_t streamType)
{
    // The readers of the other types join this table as they are built;
    // until then such a type is known but yields no frames.
    switch (streamType) {
    case 1:
    case 21:
        return new (std::nothrow) CRawMPEG4Stream();
    case 7:
    case 31:
        return new (std::nothrow) CPSStream();
    case 8:
        return new (std::nothrow) CZVAVStream();
    case 12:
        return new (std::nothrow) CTSStream();
    case 14:
        return new (std::nothrow) CAVIStream();
    case 17:
        return new (std::nothrow) CWavStream();
    case 18:
        return new (std::nothrow) CFlvStream();
    case 20:
        return new (std::nothrow) CRTPStream();
    case 22:
        return new (std::nothrow) CRawH264Stream();
    case 23:
        return new (std::nothrow) CRawH265Stream();
    case 25:
        return new (std::nothrow) CRawMPEG2Stream();
    case 26:
        return new (std::nothrow) CRawSvacStream();
    case 28:
        return new (std::nothrow) CVOBStream();
    case 30:
        return new (std::nothrow) CRMStream();
    case 129:
        return new (std::nothrow) CHengYiStream();
    case 130:
        return new (std::nothrow) CHuangHeStream();
    case 131:
        return new (std::nothrow) CLangChiStream();
    case 132:
        return new (std::nothrow) CTdwyStream();
    case 133:
        return new (std::nothrow) CDaliStream();
    case 134:
        return new (std::nothrow) CLvffStream();
    case 135:
        return new (std::nothrow) CH3cStream();
    case 137:
        return new (std::nothrow) CMdvrxStream();
    case 138:
        return new (std::nothrow) CPu8000Stream();
    case 139:
        return new (std::nothrow) CDvrStream();
    case 140:
        return new (std::nothrow) CIfvStream();
    case 144:
        return new (std::nothrow) CHikPrivateStream();
    case 145:
        return new (std::nothrow) CHikPsStream();
    case 142:
        return new (std::nothrow) CZwsjStream();
    case 143:
        return new (std::nothrow) CSanliStream();
    case 146:
        return new (std::nothrow) CStarStream();
    case 147:
        return new (std::nothrow) CLiyuanStream();
    case 148:
        return new (std::nothrow) CKaerStream();
    case 149:
        return new (std::nothrow) CSsavStream();
    case 150:
        return new (std::nothrow) CZLAVStream();
    case 152:
        return new (std::nothrow) CStarStreamEx();
    case 153:
        return new (std::nothrow) CDongYangStream();
    case 154:
        return new (std::nothrow) CCrearoStream();
    case 194:
        return new (std::nothrow) CZVOldStream();
    default:
        return nullptr;
    }
}

int CStreamAnalyzer::detectAndCreate()
{
    if (m_streamType == 0)
        m_streamType = m_detector.detect(&m_probe);
    if (m_streamType == 0)
        return fail(kSPTypeUndecided);
    m_reader = createStreamAnalyzer(m_streamType);
    if (!m_reader)
        return kSPOk;
    if (m_reader->Init() != kSPOk) {
        delete m_reader;
        m_reader = nullptr;
        return fail(kSPNoMemory);
    }
    return kSPOk;
}

int CStreamAnalyzer::input(const uint8_t* data, int length)
{
    m_frames.clear();
    m_companions.clear();
    int r = m_main.setInput(data, length);
    if (r != kSPOk)
        return fail(r);
    if (!m_detected) {
        r = m_probe.setInput(data, length);
        if (r != kSPOk)
            return fail(r);
        r = detectAndCreate();
        if (r != kSPOk) {
            if (m_main.size() > kMaxUndecided) {
                m_main.consume(m_main.size() - 4);
                m_probe.clear();
            } else {
                m_main.consume(0);
            }
            return fail(r);
        }
        m_detected = true;
    }
    if (!m_reader)
        return kSPOk;
    m_reader->SetEncryptKey(m_keyKind, m_key.data(), m_key.length());
    r = m_reader->ParseData(&m_main, this);
    if (r != kSPOk)
        return fail(r);
    return kSPOk;
}

int CStreamAnalyzer::pop(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (m_frames.empty())
        return kSPNoFrame;
    if (info)
        *info = m_frames.front();
    m_frames.pop_front();
    if (!m_companions.empty()) {
        if (ex)
            *ex = m_companions.front();
        m_companions.pop_front();
    }
    return kSPOk;
}

int CStreamAnalyzer::reset()
{
    m_frames.clear();
    m_companions.clear();
    m_main.clear();
    return kSPOk;
}

int CStreamAnalyzer::OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX* ex)
{
    if (!info)
        return kSPBadParam;
    try {
        m_frames.push_back(*info);
        if (ex)
            m_companions.push_back(*ex);
    } catch (const std::bad_alloc&) {
        return kSPNoMemory;
    }
    return kSPOk;
}

int CStreamAnalyzer::setKey(int32_t kind, const uint8_t* key, int length)
{
    m_keyKind = kind;
    m_key.release();
    if (key && length > 0 && m_key.allocate(length) == kSPOk)
        m_key.assign(key, length);
    return kSPOk;
}

bool CStreamAnalyzer::setOption(const char* name, int64_t value)
{
    if (!m_detected) {
        int r = detectAndCreate();
        if (r != kSPOk) {
            m_error.set(r);
            return true;
        }
        m_detected = true;
    }
    return m_reader ? m_reader->SetOption(name, value) : false;
}

bool CStreamAnalyzer::getParam(const char* name, int64_t* value)
{
    if (!m_detected) {
        int r = detectAndCreate();
        if (r != kSPOk) {
            m_error.set(r);
            return true;
        }
        m_detected = true;
    }
    return m_reader ? m_reader->GetParam(name, value) : false;
}

int CStreamAnalyzer::releaseReader()
{
    reset();
    delete m_reader;
    m_reader = nullptr;
    return kSPOk;
}

} // namespace StreamParser
} // namespace Zolva
