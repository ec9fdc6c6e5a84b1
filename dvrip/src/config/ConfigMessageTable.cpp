// The commands of the configuration handler besides the binary query and
// change: local alarms (0x23), time (0x24), channel titles (0xA8, 0xC6),
// MAC (0xD0), the text parameter protocol (0xF4) and JSON configuration
// requests (0xF5). A command without a row is logged as not supported and
// not answered.
#include <atomic>
#include <iterator>

#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/DeviceCommands.h"
#include "dvrip/src/config/JsonConfigRequest.h"
#include "dvrip/src/config/StringProtocol.h"

namespace Zolva {
namespace DVRIP {
namespace Config {

namespace {

// Rows as {0x24, &onDeviceTime}; the last row only ends the table.
const MessageRow kMessageRows[] = {
    {0x23, &onLocalAlarm},
    {0x24, &onDeviceTime},
    {0xA8, &onChannelTitles},
    {0xC6, &onModifyChannelTitle},
    {0xD0, &onModifyMAC},
    {0xF4, &onStringProtocol},
    {0xF5, &onJsonConfigRequest},
    {0, nullptr},
};

const std::span<const MessageRow> kBuiltIn(kMessageRows, std::size(kMessageRows) - 1);

std::atomic<const MessageRow*> g_testRows{nullptr};
std::atomic<size_t> g_testCount{0};

}  // namespace

std::span<const MessageRow> configMessageRows()
{
    const MessageRow* rows = g_testRows.load();
    return rows ? std::span<const MessageRow>(rows, g_testCount.load()) : kBuiltIn;
}

void setConfigMessageRowsForTest(std::span<const MessageRow> rows)
{
    g_testCount.store(rows.size());
    g_testRows.store(rows.empty() ? nullptr : rows.data());
}

}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
