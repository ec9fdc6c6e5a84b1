#include "dvrip/src/config/GuiRecords.h"

#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/config/ConfigAccess.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// A set writes the tables in this order, each before the next is read.
const TableSpec kGuiTables[] = {{"GUISet"}, {"MonitorTour"}, {"VideoOut"}};

// Bytes 0..8, 18 and 21..23 are not converted: a query leaves them as the
// caller gave them.
const FieldSpec kGuiFields[] = {
    Field::u8(9, "GUISet[0].WindowAlpha"),
    Field::boolean(10, 1, "GUISet[0].TimeTitleEnable"),
    Field::boolean(11, 1, "GUISet[0].ChannelTitleEnable"),
    Field::repeat(Field::u8(12, "VideoOut[0].Margin[{i}]"), 4, 1),
    Field::u8(16, "VideoOut[0].Color.Brightness"),
    Field::u8(17, "VideoOut[0].Color.Contrast"),
    Field::boolean(19, 1, "GUISet[0].ScreenSaveEnable"),
    Field::u8(20, "GUISet[0].ScreenSaveTime"),
    Field::boolean(24, 4, "MonitorTour[0].Enable"),
    Field::u32(28, "MonitorTour[0].Interval"),
    Field::repeat(Field::u32(32, "MonitorTour[0].Mask[{i}]"), 16, 4),
};

}  // namespace

const RecordSpec kGuiSetRecord{"GUISetConfig", 96, kGuiTables, kGuiFields};

}  // namespace Config

int CDVRIPConfigManager::getGUISetConfig(uint8_t* record, size_t length)
{
    return getRecord(Config::kGuiSetRecord, record, length);
}

int CDVRIPConfigManager::setGUISetConfig(const uint8_t* record, size_t length)
{
    return setRecord(Config::kGuiSetRecord, record, length);
}

namespace {

// "RemoteName" when the entry has it as a text, else its text "Name", else
// nothing.
std::string titleOf(const Json::Value& entry)
{
    return Utils::jsonGetString(entry, "RemoteName", Utils::jsonGetString(entry, "Name"));
}

}  // namespace

int CDVRIPConfigManager::getChannelTitleConfig(char* buffer, int channel, int* length)
{
    static const char* const kOperation = "Zolva::DVRIP::CDVRIPConfigManager::getChannelTitleConfig";
    if (buffer == nullptr || length == nullptr || *length < 0 || channel < -1 ||
        channel > CDVRIPMagicBox::instance()->getChannelCount() - 1)
        return 1;
    const size_t size = static_cast<size_t>(*length);
    std::memset(buffer, 0, size);

    CConfigAccess access(kOperation);
    if (!access)
        return 1;
    Json::Value table;
    if (!access.read("VideoIn", table) && !access.read("ChannelTitle", table))
        return 1;
    if (!Utils::jsonIsArrayOrNull(table)) {
        DVRIP_ERROR("%s::%s:%d VideoIn is not array!\n", __FILE__, kOperation, __LINE__);
        return 1;
    }
    if (channel > 0 && channel >= static_cast<int>(table.size())) {
        DVRIP_ERROR("%s::%s:%d channel is bigger than video in size!\n", __FILE__, kOperation, __LINE__);
        return 1;
    }

    std::string text;
    if (channel == -1) {
        for (Json::ArrayIndex i = 0; i < table.size(); ++i) {
            if (i > 0)
                text += "&&";
            text += titleOf(table[i]);
        }
    } else {
        text = titleOf(Utils::jsonIndex(table, channel));
    }
    // A text that fills the buffer goes without its terminating zero.
    std::memcpy(buffer, text.data(), std::min(text.size(), size));
    if (text.size() < size)
        *length = static_cast<int>(text.size());
    return 0;
}

}  // namespace DVRIP
}  // namespace Zolva
