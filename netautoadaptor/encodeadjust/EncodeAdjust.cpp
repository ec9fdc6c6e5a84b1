#include "netautoadaptor/encodeadjust/EncodeAdjust.h"

#include "infra/component/Component.h"
#include "infra/infra3/PrintLog.h"
#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/SharedOptions.h"
#include "netautoadaptor/encodeadjust/AdjustAlg.h"
#include "netautoadaptor/encodeadjust/GroupManager.h"
#include "netautoadaptor/encodeadjust/NAAVideoEncIntra.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::printLevelDebug;
using Infra::printLevelError;
using Infra::printLevelInfo;

#define UI_ARGS                                                                                        \
    static_cast<const void*>(this), m_options->userInfo().channel, m_options->userInfo().stream, \
        m_options->userInfo().uid

CEncodeAdjust::CFactory::CFactory() { SimpleFactoryRegistry::registerFactory("CEncodeAdjust", this); }

CEncodeAdjust::CFactory::~CFactory() { SimpleFactoryRegistry::unregisterFactory("CEncodeAdjust", this); }

CEncodeAdjust* CEncodeAdjust::CFactory::create(CSharedOptions* options) { return new CEncodeAdjust(options); }

void CEncodeAdjust::registerFactory()
{
    static CFactory* factory = new CFactory;
    (void)factory;
}

CEncodeAdjust::CEncodeAdjust(CSharedOptions* options) : m_options(options) {}

CEncodeAdjust::~CEncodeAdjust()
{
    if (m_adjustAlg != nullptr) {
        CGroupManager::instance()->leave(m_options->userInfo(), this);
        delete m_adjustAlg;
        m_adjustAlg = nullptr;
    }
}

const UserInfo& CEncodeAdjust::userInfo() const { return m_options->userInfo(); }

bool CEncodeAdjust::setPolicy(uint32_t policy)
{
    if ((policy & AdjustEncodeMask) == 0) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d:%d]policy:%#x\n", UI_ARGS, policy);
        return false;
    }
    const UserInfo& info = m_options->userInfo();
    m_videoEnc = Component::getComponentInstance<INAAVideoEnc>(info.channel, info.stream, Component::localClassId,
                                                                Component::emptyServerInfo);
    if (!m_videoEnc) {
        NAA_PRINT(printLevelDebug, "obj:%pUI[%d:%d:%d]Get Local INAAVideoEnc failed\n", UI_ARGS);
        m_videoEnc = CNAAVideoEncIntra::acquire(info.channel, info.stream);
    }
    if (!m_videoEnc) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d:%d]Get INAAVideoEnc failed.\n", UI_ARGS);
        return false;
    }
    if ((policy & AdjustBitrate) != 0)
        m_adjustAlg = new CBPSAdjustAlg(m_options);
    if ((policy & AdjustFramerate) != 0) {
        CBPSAdjustAlg* bitRate = dynamic_cast<CBPSAdjustAlg*>(m_adjustAlg);
        m_adjustAlg = new CFPSAdjustAlg(m_options, bitRate);
    }
    CGroupManager::instance()->join(info, this);
    return init();
}

bool CEncodeAdjust::readRange(VideoFormat& min, VideoFormat& max)
{
    if (m_adjustAlg == nullptr || !m_videoEnc) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_adjustAlg != NULL && m_videoEnc != NULL");
        return false;
    }
    if (!m_videoEnc->getFormatRange(min, max))
        return false;
    if (m_options->test(ALG_MIN_BITRATE_RATIO)) {
        const uint32_t floor =
            static_cast<uint32_t>(static_cast<uint64_t>(m_options->minBitrateRatio()) * max.bitRate / 100);
        if (floor > min.bitRate)
            min.bitRate = floor;
    }
    return true;
}

bool CEncodeAdjust::init()
{
    VideoFormat min, max;
    return readRange(min, max) && m_adjustAlg->init(min, max);
}

bool CEncodeAdjust::update()
{
    VideoFormat min, max;
    return readRange(min, max) && m_adjustAlg->update(min, max);
}

bool CEncodeAdjust::notifyAdjust(NetInfo* report)
{
    if (m_adjustAlg == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_adjustAlg != NULL");
        return false;
    }
    return CGroupManager::instance()->notify(m_options->userInfo(), this, report);
}

bool CEncodeAdjust::executeAdjust(NetInfo* report)
{
    if (m_adjustAlg == nullptr || !m_videoEnc) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_adjustAlg != NULL && m_videoEnc != NULL");
        return false;
    }
    if (!update())
        return false;
    if (!CGroupManager::instance()->testAdjust(m_options->userInfo(), this, report))
        return false;
    VideoFormat format;
    if (!m_videoEnc->getTemporaryFormat(format)) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d:%d]getTmpFormat failed.\n", UI_ARGS);
        return false;
    }
    int answer;
    switch (report->method) {
    case methodDecrease:
        answer = m_adjustAlg->decrease(report->bandwidth, format);
        break;
    case methodIncrease:
        answer = m_adjustAlg->increase(report->bandwidth, format);
        break;
    case methodRestore:
        answer = m_adjustAlg->restore(format);
        break;
    default:
        return true;
    }
    if (answer != adjustApplied)
        return true;
    NAA_LOG(logAdjust, "obj:%pUI[%d:%d:%d]setTmpFormat,Method:%d, BPS:%u, FPS:%u\n", UI_ARGS,
            static_cast<int>(report->method), format.bitRate, format.frameRate);
    return m_videoEnc->setTemporaryFormat(format);
}

int CEncodeAdjust::fidelity()
{
    if (m_adjustAlg == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_adjustAlg != NULL");
        return 100;
    }
    return m_adjustAlg->fidelity();
}

bool CEncodeAdjust::testForceSync()
{
    if (m_adjustAlg == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_adjustAlg != NULL");
        return false;
    }
    return m_options->test(ALG_FORCE_SYNC);
}

bool CEncodeAdjust::restore()
{
    if (!m_videoEnc) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_videoEnc != NULL");
        return false;
    }
    NetInfo report;
    report.method = methodRestore;
    CGroupManager* groups = CGroupManager::instance();
    groups->cancel(m_options->userInfo(), this);
    if (!groups->testAdjust(m_options->userInfo(), this, &report))
        return true;
    if (m_adjustAlg == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "m_adjustAlg != NULL");
        return false;
    }
    if (!update())
        return false;
    VideoFormat format;
    if (!m_videoEnc->getTemporaryFormat(format)) {
        NAA_PRINT(printLevelError, "obj:%pUI[%d:%d:%d]getTmpFormat failed.\n", UI_ARGS);
        return false;
    }
    if (m_adjustAlg->restore(format) != adjustApplied)
        return true;
    NAA_LOG(logAdjust, "obj:%pUI[%d:%d:%d]restoreFormat.\n", UI_ARGS);
    return m_videoEnc->restorePresetFormat();
}

void CEncodeAdjust::dump() { NAA_PRINT(printLevelInfo, "obj:%pUI[%d:%d:%d]Fidelity:% d\n", UI_ARGS, fidelity()); }

}  // namespace NetAutoAdaptor
}  // namespace Zolva
