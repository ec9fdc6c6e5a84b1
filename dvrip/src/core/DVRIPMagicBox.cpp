#include "dvrip/src/core/DVRIPMagicBox.h"

#include <json/value.h>

#include "app/local/IDevVideoIn.h"
#include "app/local/IMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {
int clampCount(int n)
{
    if (n < 0)
        return 0;
    return n > CDVRIPMagicBox::maxChannels ? CDVRIPMagicBox::maxChannels : n;
}
}  // namespace

CDVRIPMagicBox* CDVRIPMagicBox::instance()
{
    static CDVRIPMagicBox box;
    return &box;
}

CDVRIPMagicBox::CDVRIPMagicBox() : m_maxRemote(0), m_localCount(0)
{
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (!box) {
        DVRIP_ERROR("%s::%s:%d Failed to get magic box component!\n", __FILE__, __func__, __LINE__);
    } else {
        Json::Value value;
        if (box->getProductDefinition("MaxRemoteInputChannels", value))
            m_maxRemote = clampCount(Utils::jsonToInt(value));
    }
    int local = 0;
    if (Component::getFactoryCount<Media::IDevVideoIn>(local, Component::localClassId, Component::emptyServerInfo))
        m_localCount = clampCount(local);
}

void CDVRIPMagicBox::setCountsForTest(int maxRemote, int local)
{
    m_maxRemote = clampCount(maxRemote);
    m_localCount = clampCount(local);
}

int CDVRIPMagicBox::getChannelCount() const
{
    return clampCount(m_maxRemote.load(std::memory_order_relaxed) + m_localCount.load(std::memory_order_relaxed));
}

}  // namespace DVRIP
}  // namespace Zolva
