#include "app/gui/FieldChecks.h"
#include "app/gui/TaskRecord.h"

#include <gtest/gtest.h>

using namespace Zolva::Gui;

// Titles derived from window names: the restore takes the part after the
// first "#", the save the whole text, both cut to 12 characters and never
// inside a UTF-8 character.
TEST(TaskTitle, CutToTwelveCharactersOnCharacterBoundaries)
{
    struct Case {
        const char* name;
        const char* restored;
        const char* saved;
    } cases[] = {
        {"1234#Notepad - document.txt", "Notepad - do", "1234#Notepad"},
        {"Calculator", "Calculator", "Calculator"},
        {"77#", "", "77#"},
        {"5#a#b", "a#b", "5#a#b"},
        // Three-byte characters: twelve of them, not twelve bytes.
        {"9#文件管理器文件管理器文件管理器", "文件管理器文件管理器文件", "9#文件管理器文件管理器"},
        // Four-byte characters stay whole.
        {"1#\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "1#\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        // A broken sequence counts byte by byte and is not extended.
        {"1#ab\xE6\x96", "ab\xE6\x96", "1#ab\xE6\x96"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titleFromWindowTaskName(c.name), c.restored) << c.name;
        EXPECT_EQ(titleFromSavedWindowText(c.name), c.saved) << c.name;
    }
    EXPECT_EQ(leadingCharacters("\xE6\x96\x87\xE4\xBB\xB6", 1), "\xE6\x96\x87");
    EXPECT_EQ(screenTaskTitle(1), "Screen 1");
}

// The region box and "Rect" in 1/8192 units, both ways truncating.
TEST(TaskRegion, BoxAndRectRoundTrip)
{
    const QSize preview(400, 300);
    const auto rect = boxToRect(QRect(40, 40, 200, 200), preview);
    EXPECT_EQ(rect, (std::array<int32_t, 4>{819, 1092, 4894, 6526}));
    // Back over the same preview: each edge may move one pixel toward the
    // top left.
    EXPECT_EQ(rectToBox(rect, preview), QRect(QPoint(39, 39), QPoint(238, 238)));

    // A box over the whole preview ends just under 8192.
    EXPECT_EQ(boxToRect(QRect(0, 0, 400, 300), preview), (std::array<int32_t, 4>{0, 0, 8171, 8164}));
    // Large previews do not overflow.
    EXPECT_EQ(boxToRect(QRect(0, 0, 30000, 30000), QSize(30000, 30000))[2], 8191);
    EXPECT_EQ(rectToBox({0, 0, 8192, 8192}, QSize(300000, 300000)), QRect(QPoint(0, 0), QPoint(300000, 300000)));
}

TEST(TaskRegion, BoxFollowsThePreviewSize)
{
    const QRect box(QPoint(40, 30), QPoint(239, 229));
    EXPECT_EQ(scaleBox(box, QSize(400, 300), QSize(800, 600)), QRect(QPoint(80, 60), QPoint(478, 458)));
    EXPECT_EQ(scaleBox(box, QSize(400, 300), QSize(200, 150)), QRect(QPoint(20, 15), QPoint(119, 114)));
    // From no size (the first layout) nothing is scaled.
    EXPECT_EQ(scaleBox(box, QSize(-1, -1), QSize(800, 600)), box);
    EXPECT_EQ(scaleBox(box, QSize(0, 300), QSize(800, 600)), box);
}

TEST(FieldChecks, PortsAndAddresses)
{
    struct PortCase {
        const char* text;
        bool ok;
        int port;
    } ports[] = {
        {"37777", true, 37777}, {"1", true, 1}, {"65535", true, 65535}, {" 80 ", true, 80},
        {"0", false, 0},        {"65536", false, 0}, {"abc", false, 0}, {"12a", false, 0},
        {"-1", false, 0},       {"+80", false, 0},   {"", false, 0},    {"99999999999", false, 0},
    };
    for (const PortCase& c : ports) {
        int port = 0;
        EXPECT_EQ(parsePort(QString::fromUtf8(c.text), port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(port, c.port) << c.text;
        }
    }

    struct AddressCase {
        const char* text;
        bool ok;
    } addresses[] = {
        {"192.168.1.10", true}, {"0.0.0.0", true},   {"255.255.255.255", true}, {"256.1.1.1", false},
        {"10.1", false},        {"1.2.3.4.5", false}, {"a.b.c.d", false},       {"1.2.3.4 ", false},
        {"", false},            {"１.2.3.4", false},   {"::1", false},
    };
    for (const AddressCase& c : addresses)
        EXPECT_EQ(isIpv4Address(QString::fromUtf8(c.text)), c.ok) << c.text;
}
