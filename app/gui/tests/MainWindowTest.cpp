#include <functional>

#include "app/gui/tests/MainWindowFixture.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace GuiTest {

using Gui::CTaskButton;

namespace {

class MainWindowTest : public MainWindowFixture
{
protected:
    CTaskButton* tile(int channel) const { return m_window->taskTile(channel); }
    Json::Value titleOf(int channel) { return Utils::jsonMember(Utils::jsonIndex(getTable("VideoIn"), channel), "Name"); }
};

class TaskActionTest;

// One user action on the task list and the "DevVideoIn" table it leaves.
struct Scenario {
    const char* name;
    int channels;
    const char* tasks;    // "DevVideoIn" before; null: none stored
    bool show;            // map the window (its own window is then listed)
    std::function<void(TaskActionTest&)> act;
    const char* expected; // "DevVideoIn" after
    std::vector<int> row; // tile row after (channels, -1 the add tile); empty: not checked
};

class TaskActionTest : public MainWindowTest, public ::testing::WithParamInterface<Scenario>
{
public:
    // The steps the scenarios take, as a user would.
    void addTask() { press(m_window->addTile()); }
    void pressTile(int channel) { press(tile(channel)); }
    void save() { click(button("pushButtonSave")); }
    void pickRate(const char* text) { pick(combo("comboBoxRate"), combo("comboBoxRate")->findText(text)); }
    void pickType(int index) { pick(combo("comboBoxTaskType"), index); }
    void setChecked(const char* name, bool on)
    {
        if (check(name)->isChecked() != on)
            click(check(name));
    }
    void closeTileOf(int channel) { closeTile(tile(channel)); }
    void clickButton(const char* name) { click(button(name)); }
    Gui::CMainWindow* window() { return m_window.get(); }
};

void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

std::string scenarioName(const ::testing::TestParamInfo<Scenario>& info)
{
    return info.param.name;
}

const Scenario kScenarios[] = {
    {"AddThenSaveAScreenTask", 4, nullptr, true,
     [](TaskActionTest& t) {
         t.addTask();
         t.pickRate("10");
         t.save();
     },
     R"([{"Enable": true, "Screen": 0, "Framerate": 10}])", {0, -1}},
    {"SaveKeepsTheUntickedEnable", 4, R"([{"Enable": true}])", true,
     [](TaskActionTest& t) {
         t.pressTile(0);
         t.setChecked("checkBoxEnable", false);
         t.save();
     },
     R"([{"Enable": false, "Screen": 0, "Framerate": 25}])", {}},
    {"SaveWithTheRegionBoxUntickedDropsRect", 4,
     R"([{"Enable": true, "Screen": 0, "Framerate": 5, "Rect": [0, 0, 4096, 4096]}])", true,
     [](TaskActionTest& t) {
         t.pressTile(0);
         t.setChecked("checkBoxCapture", false);
         t.save();
     },
     R"([{"Enable": true, "Screen": 0, "Framerate": 5}])", {}},
    {"SaveOfAWindowTaskWithAnEmptyListWritesNothing", 4, R"([{"Enable": true}])", false,
     [](TaskActionTest& t) {
         t.pressTile(0);
         t.pickType(1);
         t.save();
     },
     R"([{"Enable": true}])", {}},
    {"SaveWithoutASelectedTileWritesNothing", 4, R"([{"Enable": false, "Screen": 0}])", true,
     [](TaskActionTest& t) { t.window()->onTaskSavaClicked(false); }, R"([{"Enable": false, "Screen": 0}])", {}},
    {"StartAllEnablesPausedRecordsOnly", 3,
     R"([{"Enable": false, "Screen": 0}, {"Screen": 0}, null, {"Enable": false, "Name": "1#a"}])", true,
     [](TaskActionTest& t) { t.clickButton("pushButtonStartAll"); },
     R"([{"Enable": true, "Screen": 0}, {"Screen": 0}, null, {"Enable": false, "Name": "1#a"}])", {}},
    {"PauseAllPausesEnabledRecords", 4, R"([{"Enable": true, "Screen": 0}, null, {"Enable": true, "Name": "1#a"}])",
     true, [](TaskActionTest& t) { t.clickButton("pushButtonPause"); },
     R"([{"Enable": false, "Screen": 0}, null, {"Enable": false, "Name": "1#a"}])", {}},
    {"StartSelectedEnablesIt", 4, R"([{"Enable": false, "Screen": 0}, {"Enable": false, "Screen": 0}])", true,
     [](TaskActionTest& t) {
         t.pressTile(1);
         t.window()->onStartTaskBtnClicked(false);
     },
     R"([{"Enable": false, "Screen": 0}, {"Enable": true, "Screen": 0}])", {}},
    {"CloseRemovesTheTask", 4, R"([{"Enable": true, "Screen": 0}, {"Enable": true, "Screen": 0}])", true,
     [](TaskActionTest& t) { t.closeTileOf(1); }, R"([{"Enable": true, "Screen": 0}, null])", {0, -1}},
    {"ClearRemovesTasksBelowTheLimit", 4,
     R"([{"Enable": true, "Screen": 0}, null, null, {"Enable": true, "Name": "2#b"}, {"Enable": true, "Screen": 0}])",
     true, [](TaskActionTest& t) { t.clickButton("pushButtonClear"); },
     R"([null, null, null, null, {"Enable": true, "Screen": 0}])", {-1}},
    {"AddTakesTheLowestFreeChannelAndGoesLast", 4,
     R"([{"Enable": true, "Screen": 0}, null, {"Enable": true, "Screen": 0}])", true,
     [](TaskActionTest& t) { t.addTask(); },
     R"([{"Enable": true, "Screen": 0}, {"Enable": true}, {"Enable": true, "Screen": 0}])", {0, 2, 1, -1}},
    {"AddWhenEveryChannelIsTakenDoesNothing", 1, R"([{"Enable": true, "Screen": 0}])", true,
     [](TaskActionTest& t) { t.window()->onAddBtnClicked(true); }, R"([{"Enable": true, "Screen": 0}])", {0, -1}},
};

} // namespace

TEST_P(TaskActionTest, LeavesTheTaskTable)
{
    const Scenario& s = GetParam();
    if (s.tasks != nullptr)
        writeConfig((std::string(R"({"DevVideoIn": )") + s.tasks + "}").c_str());
    startGui(s.channels);
    open(s.show);
    s.act(*this);
    EXPECT_EQ(getTable("DevVideoIn"), parse(s.expected)) << Utils::jsonWriteStyled(getTable("DevVideoIn"));
    if (!s.row.empty()) {
        EXPECT_EQ(tileRow(), s.row);
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, TaskActionTest, ::testing::ValuesIn(kScenarios), scenarioName);

// Restore: tiles in channel order with their looks and titles; the add tile
// hides only when every channel has a tile.
TEST_F(MainWindowTest, RestoreShowsStoredTasksAndWritesTheirTitles)
{
    writeConfig(R"({"DevVideoIn": [null, {"Enable": true, "Screen": 1}]})");
    startGui(2);
    open();
    EXPECT_EQ(tileRow(), (std::vector<int>{1, -1}));
    ASSERT_NE(tile(1), nullptr);
    EXPECT_EQ(tile(1)->tileText(), QString::fromUtf8("屏幕任务"));
    EXPECT_EQ(titleOf(1), Json::Value("Screen 1"));
    EXPECT_TRUE(m_window->addTile()->isVisible());

    press(m_window->addTile());
    EXPECT_EQ(tileRow(), (std::vector<int>{1, 0, -1}));
    EXPECT_EQ(tile(0)->tileText(), QString::fromUtf8("无任务"));
    EXPECT_EQ(CTaskButton::currentTile(), tile(0));
    EXPECT_FALSE(m_window->addTile()->isVisible());
    EXPECT_EQ(Utils::jsonIndex(getTable("DevVideoIn"), 0), parse(R"({"Enable": true})"));
}

// A window task's title: after the "#" on restore, the whole text on save;
// 12 characters each.
TEST_F(MainWindowTest, WindowTaskTitlesOnRestoreAndSave)
{
    writeConfig(R"({"DevVideoIn": [{"Enable": true, "Name": "1234#Notepad - document.txt", "Framerate": 10},
                                   {"Enable": true, "Name": "1#文件管理器文件管理器文件管理器"}]})");
    startGui(4);
    m_x->createWindow(700, 500, 120, 90, 0x336699, "Notepad - document.txt", 1234);
    open();
    EXPECT_EQ(titleOf(0), Json::Value("Notepad - do"));
    EXPECT_EQ(titleOf(1), Json::Value("文件管理器文件管理器文件"));
    EXPECT_EQ(tile(0)->tileText(), QString::fromUtf8("窗口任务"));

    // Clicking the task finds its window in the list; saving writes the
    // title from the whole text.
    press(tile(0));
    EXPECT_EQ(combo("comboBoxTaskType")->currentIndex(), 1);
    EXPECT_EQ(combo("comboBoxWin")->currentText(), QString::fromUtf8("1234#Notepad - document.txt"));
    EXPECT_EQ(combo("comboBoxRate")->currentText(), "10");
    click(button("pushButtonSave"));
    EXPECT_EQ(titleOf(0), Json::Value("1234#Notepad"));
    EXPECT_EQ(Utils::jsonIndex(getTable("DevVideoIn"), 0),
              parse(R"({"Enable": true, "Name": "1234#Notepad - document.txt", "Framerate": 10})"));

    // A stored name that is not listed selects nothing; saving then writes
    // nothing.
    press(tile(1));
    EXPECT_EQ(combo("comboBoxWin")->currentIndex(), -1);
    const Json::Value before = getTable("DevVideoIn");
    click(button("pushButtonSave"));
    EXPECT_EQ(getTable("DevVideoIn"), before);
}

// Clicking a task loads the panel from its record.
TEST_F(MainWindowTest, TaskClickLoadsThePanel)
{
    writeConfig(R"({"DevVideoIn": [{"Enable": false, "Screen": 0, "Framerate": 15},
                                   {"Enable": true, "Screen": 0, "Framerate": 7}]})");
    startGui(4);
    open();
    press(tile(0));
    EXPECT_EQ(combo("comboBoxTaskType")->currentIndex(), 0);
    EXPECT_EQ(combo("comboBoxWin")->currentIndex(), 0);
    EXPECT_EQ(combo("comboBoxRate")->currentText(), "15");
    EXPECT_FALSE(check("checkBoxEnable")->isChecked());
    EXPECT_FALSE(check("checkBoxCapture")->isChecked());

    // A rate that is not offered leaves no rate chosen: the save then writes
    // nothing.
    press(tile(1));
    EXPECT_EQ(combo("comboBoxRate")->currentIndex(), -1);
    EXPECT_TRUE(check("checkBoxEnable")->isChecked());
    const Json::Value before = getTable("DevVideoIn");
    click(button("pushButtonSave"));
    EXPECT_EQ(getTable("DevVideoIn"), before);
}

// The region box goes into "Rect" in 1/8192 units of the preview and comes
// back from it when the task is clicked.
TEST_F(MainWindowTest, RegionBoxRoundTripsThroughRect)
{
    writeConfig(R"({"DevVideoIn": [{"Enable": true, "Screen": 0}]})");
    startGui(4);
    open();
    auto* preview = child<QFrame>("framePreview");
    auto* box = child<QFrame>("selectionFrame");
    press(tile(0));
    EXPECT_FALSE(box->isVisible());
    click(check("checkBoxCapture"));
    EXPECT_TRUE(box->isVisible());
    box->setGeometry(100, 50, 300, 200);
    click(button("pushButtonSave"));

    const QSize size = preview->size();
    const Json::Value rect = Utils::jsonMember(Utils::jsonIndex(getTable("DevVideoIn"), 0), "Rect");
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_EQ(rect[0].asInt(), 100 * 8192 / size.width());
    EXPECT_EQ(rect[1].asInt(), 50 * 8192 / size.height());
    EXPECT_EQ(rect[2].asInt(), 399 * 8192 / size.width());
    EXPECT_EQ(rect[3].asInt(), 249 * 8192 / size.height());

    // An add unticks the box; clicking the task brings it back where the
    // record says.
    press(m_window->addTile());
    EXPECT_FALSE(box->isVisible());
    box->setGeometry(0, 0, 50, 50);
    press(tile(0));
    EXPECT_TRUE(check("checkBoxCapture")->isChecked());
    EXPECT_TRUE(box->isVisible());
    const QRect placed = box->geometry();
    EXPECT_EQ(placed.left(), size.width() * rect[0].asInt() / 8192);
    EXPECT_EQ(placed.top(), size.height() * rect[1].asInt() / 8192);
    EXPECT_EQ(placed.right(), size.width() * rect[2].asInt() / 8192);
    EXPECT_EQ(placed.bottom(), size.height() * rect[3].asInt() / 8192);
    EXPECT_LE(std::abs(placed.left() - 100) + std::abs(placed.right() - 399), 2);
}

TEST_F(MainWindowTest, SaveIsEnabledOnlyWithASelectedTask)
{
    writeConfig(R"({"DevVideoIn": [{"Enable": true, "Screen": 0}, {"Enable": true, "Screen": 0}]})");
    startGui(4);
    open();
    QPushButton* save = button("pushButtonSave");
    EXPECT_FALSE(save->isEnabled());
    press(tile(1));
    m_window->repaint();
    EXPECT_TRUE(save->isEnabled());
    // Closing the selected tile leaves none selected.
    closeTile(tile(1));
    EXPECT_EQ(CTaskButton::currentTile(), nullptr);
    m_window->repaint();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(tileRow(), (std::vector<int>{0, -1}));
}

TEST_F(MainWindowTest, NoChannelsHidesTheAddTile)
{
    startGui(0);
    open();
    EXPECT_FALSE(m_window->addTile()->isVisible());
    m_window->onAddBtnClicked(true);
    EXPECT_TRUE(getTable("DevVideoIn").isNull());
}

} // namespace GuiTest
} // namespace Zolva
