#include "dvrip/src/compact/ScreenSplitCompact.h"

#include "app/local/ISplit.h"
#include "dvrip/src/core/DvripHeader.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {

Infra::CVersion CScreenSplitCompact::getVersion()
{
    // The name this family has always reported.
    return Infra::CVersion("SystemUpgradeCompact", 1, 0, 0, "$Rev: 23572 $", "Jul 19 2017");
}

int CScreenSplitCompact::splitModeOf(int32_t count)
{
    switch (count) {
    case 4:
        return 2;
    case 6:
        return 3;
    case 8:
        return 4;
    case 9:
        return 5;
    case 16:
        return 7;
    default:
        return 0;
    }
}

bool CScreenSplitCompact::setScreenSplit(const uint8_t* record)
{
    if (record == nullptr)
        return false;
    return setScreenSplit(static_cast<int32_t>(readLE32(record)), static_cast<int32_t>(readLE32(record + 4)));
}

bool CScreenSplitCompact::setScreenSplit(int32_t count, int32_t value)
{
    const int mode = splitModeOf(count);
    if (mode == 4 && value != 0)
        value = 8;
    else if (mode == 3 && value != 0)
        value = 6;
    Component::TComPtr<Display::ISplit> split =
        Component::getComponentInstance<Display::ISplit>(0, Component::localClassId, Component::emptyServerInfo);
    if (!split)
        return false;
    return split->setMode(mode, value);
}

void initScreenSplitCompactFactory()
{
    using namespace Zolva2ProtocolCompact;
    initCompactFactory<TStaticCompactFactory<IScreenSplitCompact, CScreenSplitCompact>>();
}

}  // namespace DVRIP
}  // namespace Zolva
