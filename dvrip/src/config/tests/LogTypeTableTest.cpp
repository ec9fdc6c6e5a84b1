#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/config/LogTypeTable.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_LogTypeTableTest {

TEST(LogTypeTable, NamesAndEventsByExactKey)
{
    const CLogTypeTable& table = *CLogTypeTable::instance();
    struct Case {
        const char* type;
        const char* eventCode;  // null: a non-event type
        int code;
    } cases[] = {
        {"Account.LogIn.2", nullptr, 0x0500},
        {"account.login.2", nullptr, 10},
        {"Account", nullptr, 10},
        {"", nullptr, 10},
        {"Storage.Error.3", nullptr, 0x0200},
        {"Storage.Error.7", nullptr, 0x020B},
        {"Data.StopPlay", nullptr, 0x0702},
        {"Record.SnapSubscribeMode", nullptr, 0x0400},
        {"Log_DelConfig", nullptr, 0x0100},
        {"RemoteDevice", nullptr, 0x0850},
        {"Event.Start", "VideoMotion", 0x0305},
        {"EventStop", "VideoMotion", 0x0306},
        {"EventPulse", "VideoMotion", 10},
        {"Start", "videomotion", 10},
        {"EventStop", "StorageFormat", 10},
        {"EventStart", "StorageLowSpace", 10},
        {"EventStop", "StorageLowSpace", 0x0213},
        {"StopStart", "AlarmLocal", 0x0307},
        {"EventStart", "AlarmExtended", 0x0300},
        {"EventStop", "AlarmExtended", 0x0302},
        {"EventStop", "Emergency", 0x0302},
        {"EventStart", "NTPAdjustTime", 0x0800},
    };
    for (const Case& c : cases) {
        int code = c.eventCode ? table.getEventType(c.type, c.eventCode) : table.getType(c.type);
        EXPECT_EQ(code, c.code) << c.type << " " << (c.eventCode ? c.eventCode : "");
    }
}

TEST(LogTypeTable, CategoriesReplaceTheValue)
{
    const char* expected[] = {
        "null",
        "[\"System\"]",
        "[\"Config\"]",
        "[\"Storage\"]",
        "[\"Event.\",\"Event\"]",
        "[\"File\"]",
        "[\"Account\"]",
        "[\"Log.Clear\",\"Clear\"]",
        "[\"Data\"]",
        "[\"RemoteDevice\"]",
        "null",
    };
    for (int category = 0; category <= 10; ++category) {
        Json::Value types(Json::arrayValue);
        types.append("left over");
        bool named = CLogTypeTable::instance()->getQureLogType(category, types);
        EXPECT_EQ(named, category >= 1 && category <= 9) << category;
        EXPECT_EQ(Utils::jsonWriteCompact(types), std::string(expected[category]) + "\n") << category;
    }
    Json::Value types;
    EXPECT_FALSE(CLogTypeTable::instance()->getQureLogType(-1, types));
    EXPECT_TRUE(types.isNull());
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
