#include "netautoadaptor/streamchannel/Uniform.h"

#include <algorithm>

#include "infra/infra3/Assert.h"
#include "netautoadaptor/streamchannel/Assistance.h"

namespace Zolva {
namespace NetAutoAdaptor {

namespace {
const int kBlockMin = 1400;
const int kSpreadMax = 160;
}  // namespace

CUniform::CFactory::CFactory() { SimpleFactoryRegistry::registerFactory("CUniform", this); }
CUniform::CFactory::~CFactory() { SimpleFactoryRegistry::unregisterFactory("CUniform", this); }
CUniform* CUniform::CFactory::create() { return new CUniform; }

void CUniform::registerFactory()
{
    static CFactory* factory = new CFactory;
    (void)factory;
}

CUniform::CUniform()
{
    AssistanceOptions options;
    CAssistanceImp::instance()->getOptions(options);
    m_slot = std::max(options.slot, 10);
    for (int level = 1; level <= 10; ++level)
        m_blocks[level - 1] = std::max((level == m_keyLevel ? 120 : 30) / m_slot, 1);
}

void CUniform::init(int frameRate, int keyLevel)
{
    if (keyLevel < 1 || keyLevel > 10)
        keyLevel = 1;
    if (frameRate == 0)
        frameRate = 25;
    m_keyLevel = keyLevel;
    m_frameRate = frameRate;
    // A negative rate would divide into nonsense; pace such frames as at
    // the default rate.
    const int64_t rate = frameRate > 0 ? frameRate : 25;
    int64_t keySpread = static_cast<int64_t>(m_keyInterval) * 5000 / rate / (m_keyInterval + 4);
    int64_t otherSpread = keySpread / 5;
    keySpread = std::max<int64_t>(std::min<int64_t>(keySpread, kSpreadMax), m_slot);
    otherSpread = std::max<int64_t>(std::min<int64_t>(otherSpread, kSpreadMax), m_slot);
    for (int level = 1; level <= 10; ++level) {
        const int64_t spread = level == m_keyLevel ? keySpread : otherSpread;
        m_blocks[level - 1] = std::max(static_cast<int>(spread / m_slot), 1);
    }
}

void CUniform::push(int level, int length)
{
    m_frameCounter += 1;
    if (level == m_keyLevel) {
        m_keyInterval = m_frameCounter;
        m_frameCounter = 0;
    }
    m_bytesLeft = length;
    if (length > kBlockMin && level >= 1 && level <= 10 && m_blocks[level - 1] != 1) {
        m_blocksLeft = m_blocks[level - 1];
        m_blockSize = length / m_blocksLeft;
        if (m_blockSize < kBlockMin) {
            ZOLVA_ASSERT(length > kBlockMin);
            m_blocksLeft = length / kBlockMin;
            m_blockSize = kBlockMin;
        }
    } else {
        m_blocksLeft = 1;
    }
}

bool CUniform::nextBlock(int& length)
{
    m_blocksLeft -= 1;
    if (m_blocksLeft >= 1) {
        m_bytesLeft -= m_blockSize;
        length = m_blockSize;
        return false;
    }
    if (m_blocksLeft == 0) {
        length = m_bytesLeft;
        m_bytesLeft = 0;
        return true;
    }
    length = 0;
    return true;
}

void CUniform::giveBack(int bytes, int mode)
{
    if (m_blocksLeft == 0)
        m_blocksLeft = 1;
    if (mode == 0)
        m_bytesLeft += bytes;
    else
        m_bytesLeft -= bytes;
}

CConstrain::CFactory::CFactory() { SimpleFactoryRegistry::registerFactory("CConstrain", this); }
CConstrain::CFactory::~CFactory() { SimpleFactoryRegistry::unregisterFactory("CConstrain", this); }
CConstrain* CConstrain::CFactory::create() { return new CConstrain; }

void CConstrain::registerFactory()
{
    static CFactory* factory = new CFactory;
    (void)factory;
}

void CConstrain::init(int kbps, int windowMs)
{
    m_window = windowMs;
    const int64_t quota = static_cast<int64_t>(kbps) * 1024 / 8 * windowMs / 1000;
    m_quota = static_cast<int>(std::min<int64_t>(quota, INT32_MAX));
}

bool CConstrain::acquire(int& length, uint64_t nowMs)
{
    if (m_quota < 0)
        return false;
    if (nowMs - m_windowStart > static_cast<uint64_t>(m_window)) {
        m_used = 0;
        m_windowStart = nowMs;
    }
    if (m_used >= m_quota) {
        length = 0;
    } else {
        length = std::min(length, m_quota - m_used);
        m_used += length;
    }
    return false;
}

void CConstrain::giveBack(int bytes, int mode)
{
    if (mode == 1)
        m_used -= bytes;
    else
        m_used += bytes;
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
