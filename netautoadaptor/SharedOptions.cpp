#include "netautoadaptor/SharedOptions.h"

#include "infra/infra3/PrintLog.h"
#include "netautoadaptor/NaaLog.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::printLevelInfo;
using Infra::printLevelWarn;

#define UI_ARGS static_cast<const void*>(this), m_userInfo.channel, m_userInfo.stream, m_userInfo.uid

CSharedOptions::CSharedOptions(const UserInfo& info) : m_userInfo(info) {}

bool CSharedOptions::test(int alg) const
{
    return alg >= 0 && alg < ALG_COUNT && m_algorithms.test(static_cast<size_t>(alg));
}

bool CSharedOptions::setAlgorithm(int alg, int state, const unsigned* param, int paramSize)
{
    if (alg >= ALG_COUNT) {
        NAA_PRINT(printLevelWarn, "obj:%pUI[%d:%d:%d]Invalid alg:%d.\n", UI_ARGS, alg);
        return false;
    }
    const bool hasParam = param != nullptr && paramSize == 4;
    const bool readParam = state == 1;
    switch (alg) {
    case ALG_FIXED_STEP:
    case ALG_FORCE_SYNC:
    case ALG_RESERVED_4:
    case ALG_LINEADJUST_LAST:
    case ALG_LEVEL_DROP:
        break;
    case ALG_ESTBW_TCP:
        if (readParam) {
            if (!hasParam) {
                NAA_PRINT(printLevelWarn, "obj:%pUI[%d:%d:%d]ALG_ESTBW_TCP Param error.\n", UI_ARGS);
                return false;
            }
            m_estBwTcp = static_cast<int32_t>(*param);
        } else {
            m_estBwTcp = 0;
        }
        break;
    case ALG_PATH_MEMORY:
        if (readParam) {
            if (!hasParam) {
                NAA_PRINT(printLevelWarn, "obj:%pUI[%d:%d:%d]ALG_PATH_MEMORY Param error.\n", UI_ARGS);
                return false;
            }
            m_pathMemory = *param == 0 ? 10 : *param;
        }
        break;
    case ALG_MIN_BITRATE_RATIO:
        if (readParam) {
            if (!hasParam) {
                NAA_PRINT(printLevelWarn, "obj:%pUI[%d:%d:%d]ALG_MIN_BITRATE_RATIO Param error.\n", UI_ARGS);
                return false;
            }
            if (*param < 1 || *param > 99) {
                NAA_PRINT(printLevelWarn, "obj:%pUI[%d:%d:%d]ALG_MIN_BITRATE_RATIO Param error, arg:%u.\n",
                          UI_ARGS, *param);
                return false;
            }
            m_minBitrateRatio = *param;
        }
        break;
    case ALG_LINEADJUST:
        if (readParam) {
            if (!hasParam) {
                NAA_PRINT(printLevelWarn, "obj:%pUI[%d:%d:%d]ALG_LINEADJUST Param error.\n", UI_ARGS);
                return false;
            }
            m_lineAdjust = *param;
        }
        break;
    case ALG_LGOP_REFI:
        if (readParam) {
            if (!hasParam) {
                NAA_PRINT(printLevelWarn, "obj:%pUI[%d:%d:%d]ALG_LGOP_REFI Param error.\n", UI_ARGS);
                return false;
            }
            if (*param < 2 || *param > 10) {
                NAA_PRINT(printLevelWarn, "obj:%pUI[%d:%d:%d]ALG_LGOP_REFI Param error, arg:%u.\n", UI_ARGS,
                          *param);
                return false;
            }
            m_lgopRefi = static_cast<int32_t>(*param);
        }
        break;
    default:
        NAA_PRINT(printLevelWarn, "obj:%pUI[%d:%d:%d]Unsupported alg:%d.\n", UI_ARGS, alg);
        return false;
    }
    m_algorithms.set(static_cast<size_t>(alg), state >= 1);
    char text[65];
    algorithmText(text);
    NAA_LOG(logConfig, "obj:%pUI[%d:%d:%d]Alg:%d, State:%d, Algorithm:%s\n", UI_ARGS, alg, state, text);
    return true;
}

void CSharedOptions::algorithmText(char out[65]) const
{
    for (size_t i = 0; i < ALG_COUNT; ++i)
        out[i] = m_algorithms.test(i) ? '1' : '0';
    out[ALG_COUNT] = '\0';
}

void CSharedOptions::dump() const
{
    char text[65];
    algorithmText(text);
    NAA_PRINT(printLevelInfo, "obj:%pUI[%d:%d:%d]Algorithm:%s, %u:%u:%u:%u:%u:%u\n", UI_ARGS, text,
              static_cast<unsigned>(m_estBwTcp), m_lineAdjust, m_pathMemory, static_cast<unsigned>(m_lgopRefi),
              static_cast<unsigned>(m_levelDrop), m_minBitrateRatio);
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
