// CSharedOptions: the identity of one stream and its switchable adaptation
// algorithms with their parameters, read by the policy, its frame queue and
// rate statistics, the encode adjuster and the adjustment algorithms.
// Embedded in its policy; changed only through setAlgorithm under the
// policy's mutex.
#pragma once

#include <bitset>
#include <cstdint>

#include "netautoadaptor/NAATypes.h"

namespace Zolva {
namespace NetAutoAdaptor {

enum Algorithm {
    ALG_FIXED_STEP = 1,
    ALG_FORCE_SYNC = 2,
    ALG_ESTBW_TCP = 3,
    ALG_RESERVED_4 = 4,
    ALG_PATH_MEMORY = 5,
    ALG_LINEADJUST_LAST = 6,
    ALG_MIN_BITRATE_RATIO = 7,
    ALG_LEVEL_DROP = 8,
    ALG_LINEADJUST = 16,
    ALG_LGOP_REFI = 32,
    ALG_COUNT = 64,
};

class CSharedOptions {
public:
    explicit CSharedOptions(const UserInfo& info);

    // state >= 1 enables, <= 0 disables. A parameter is read only with
    // state 1, a non-null param and paramSize 4. False (with a warning and
    // nothing changed) for an unknown algorithm or a bad parameter.
    bool setAlgorithm(int alg, int state, const unsigned* param, int paramSize);
    bool test(int alg) const;

    const UserInfo& userInfo() const { return m_userInfo; }
    int32_t estBwHandle() const { return m_estBwTcp; }
    uint32_t lineAdjustSteps() const { return m_lineAdjust; }
    uint32_t pathMemoryDepth() const { return m_pathMemory; }
    int32_t lgopRefLevel() const { return m_lgopRefi; }
    int32_t levelDropLevel() const { return m_levelDrop; }
    uint32_t minBitrateRatio() const { return m_minBitrateRatio; }

    // The 64 flags as '1'/'0', index 0 first (65 bytes with the terminator).
    void algorithmText(char out[65]) const;
    void dump() const;

private:
    UserInfo m_userInfo;
    std::bitset<ALG_COUNT> m_algorithms;
    int32_t m_estBwTcp = 0;
    uint32_t m_lineAdjust = 2;
    uint32_t m_pathMemory = 10;
    int32_t m_lgopRefi = 2;
    int32_t m_levelDrop = 3;
    uint32_t m_minBitrateRatio = 50;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
