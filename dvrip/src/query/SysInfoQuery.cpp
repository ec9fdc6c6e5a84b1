#include <algorithm>
#include <span>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "dvrip/src/query/QueryHandlers.h"

namespace Zolva {
namespace DVRIP {
namespace Query {

namespace {

// Ascending by sub-type.
const SubTypeRow kSysInfo[] = {
    {0, &onQueryGeneralInfo},
    {1, &GetFSInform},
    {2, &onQueryDiskInfo},
    {3, &onQueryNotSupported},
    {4, &onQueryVideoAttrInfo},
    {5, &onQueryFixedRecord},
    {6, &onQueryBackupInfo},
    {7, &onQueryDevId},
    {8, &onQueryStorageInfo},
    {9, &onQueryAccountLimits},
    {10, &onQueryAudioCaps},
    {11, &onQueryDeviceType},
    {14, &onQueryMotionDetectCaps},
    {15, &onQueryVideoCoverCaps},
    {16, &onQueryCamAttrInfo},
    {17, &onQueryWaterMarkCaps},
    {18, &onQueryWirelessType},
    {19, &onQuerySplitModeCaps},
    {20, &onQuerySupportedLanguage},
    {25, &onQueryFixedCaps},
    {26, &onQueryFunctionList},
    {27, &onQueryAlarmCaps},
    {29, &onQueryVendor},
    {30, &onQueryAlwaysFails},
    {31, &onQuerySnapCaps},
    {32, &onQueryCamCollectCaps},
    {33, &onQueryPartitionSupport},
    {34, &onQueryDiskSmartInfo},
    {35, &onQueryRemoteDeviceCaps},
    {36, &onQuery3GFlowInfo},
    {37, &onQuery3GCaps},
    {39, &onQueryURLInfo},
    {104, &onPlatformRedirect},
};

std::span<const SubTypeRow> g_testRows;

std::span<const SubTypeRow> rows()
{
    return g_testRows.empty() ? std::span<const SubTypeRow>(kSysInfo) : g_testRows;
}

}  // namespace

void setSysInfoRowsForTest(std::span<const SubTypeRow> rows)
{
    g_testRows = rows;
}

Handler findSysInfoHandler(int subType)
{
    std::span<const SubTypeRow> table = rows();
    auto row = std::lower_bound(table.begin(), table.end(), subType,
                                [](const SubTypeRow& r, int key) { return r.subType < key; });
    return row != table.end() && row->subType == subType ? row->handler : nullptr;
}

int onQueryAlwaysFails(CmdsDVRInfo&)
{
    return -1;
}

int OnQuerySysInfo(CmdsDVRInfo& op)
{
    CABuffer& out = sharedReplyBuffer();
    out.reset(0);
    op.resetReplyHead(0xB4);
    uint8_t* head = op.replyHead();
    head[8] = op.request()[8];
    Handler handler = findSysInfoHandler(op.request()[8]);
    if (handler == nullptr || handler(op) != 0) {
        // Whatever a failing handler appended goes: the answer is the
        // "not supported" header alone.
        out.reset(0);
        head[16] = 2;
        op.appendReply(nullptr, 0);
    }
    if (out.length() != 0)
        op.sendShared();
    return 0;
}

}  // namespace Query
}  // namespace DVRIP
}  // namespace Zolva
