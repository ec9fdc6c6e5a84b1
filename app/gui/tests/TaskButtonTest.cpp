#include "app/gui/TaskButton.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "app/gui/tests/GuiFixture.h"

namespace Zolva {
namespace GuiTest {

using Gui::CTaskButton;

namespace {

class TaskButtonTest : public QtFixture
{
protected:
    void SetUp() override
    {
        QtFixture::SetUp();
        m_row = std::make_unique<QWidget>();
        m_row->resize(400, 100);
        m_a = new CTaskButton(m_row.get(), true);
        m_b = new CTaskButton(m_row.get(), true);
        m_add = new CTaskButton(m_row.get(), false);
        int x = 0;
        for (CTaskButton* t : {m_a, m_b, m_add}) {
            t->setGeometry(x, 0, 90, 100);
            x += 90;
        }
        m_row->show();
    }
    void TearDown() override
    {
        m_row.reset();
        QtFixture::TearDown();
    }

    static void press(CTaskButton* tile, Qt::MouseButtons buttons, Qt::MouseButton button)
    {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(45, 50), tile->mapToGlobal(QPointF(45, 50)), button,
                      buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(tile, &e);
    }

    static QPushButton* closeButton(CTaskButton* tile) { return tile->findChild<QPushButton*>("pushButtonClose"); }

    std::unique_ptr<QWidget> m_row;
    CTaskButton* m_a = nullptr;
    CTaskButton* m_b = nullptr;
    CTaskButton* m_add = nullptr;
};

} // namespace

TEST_F(TaskButtonTest, OnlyALeftPressSelectsAndOneTileIsSelected)
{
    QSignalSpy clicked(m_a, &CTaskButton::clicked);

    // Right button, or left and right together: nothing at all.
    press(m_a, Qt::RightButton, Qt::RightButton);
    press(m_a, Qt::LeftButton | Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_EQ(CTaskButton::currentTile(), nullptr);

    press(m_a, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_TRUE(clicked.at(0).at(0).toBool());
    EXPECT_EQ(CTaskButton::currentTile(), m_a);

    // Pressing it again keeps it and still reports the click.
    press(m_a, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_TRUE(m_a->isSelected());

    // Another tile takes the selection.
    press(m_b, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(m_a->isSelected());
    EXPECT_TRUE(m_b->isSelected());
    EXPECT_EQ(CTaskButton::currentTile(), m_b);

    // A tile that is not selectable reports the click and takes nothing.
    QSignalSpy addClicked(m_add, &CTaskButton::clicked);
    press(m_add, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(addClicked.count(), 1);
    EXPECT_FALSE(m_add->isSelected());
    EXPECT_EQ(CTaskButton::currentTile(), m_b);

    // selectTile does what a press does.
    QSignalSpy aClicked(m_a, &CTaskButton::clicked);
    m_a->selectTile();
    EXPECT_EQ(aClicked.count(), 1);
    EXPECT_EQ(CTaskButton::currentTile(), m_a);
    EXPECT_FALSE(m_b->isSelected());
}

TEST_F(TaskButtonTest, CloseButtonShowsInTheCornerOfSelectableTiles)
{
    QPushButton* close = closeButton(m_a);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isHidden());

    struct Move {
        QPoint at;
        bool shown;
    } moves[] = {
        {{45, 50}, false}, {{67, 0}, true},  {{89, 22}, true}, {{66, 10}, false},
        {{80, 23}, false}, {{70, 5}, true},
    };
    for (const Move& m : moves) {
        QTest::mouseMove(m_a, m.at);
        QMouseEvent e(QEvent::MouseMove, QPointF(m.at), m_a->mapToGlobal(QPointF(m.at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_a, &e);
        EXPECT_EQ(!close->isHidden(), m.shown) << m.at.x() << "," << m.at.y();
    }
    // Leaving the tile hides it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_a, &leave);
    EXPECT_TRUE(close->isHidden());
    EXPECT_FALSE(m_a->isHovered());

    // The add tile never shows it.
    QMouseEvent corner(QEvent::MouseMove, QPointF(80, 5), m_add->mapToGlobal(QPointF(80, 5)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_add, &corner);
    EXPECT_TRUE(closeButton(m_add)->isHidden());
}

TEST_F(TaskButtonTest, ClosingOrDestroyingTheSelectedTileClearsTheSelection)
{
    m_a->selectTile();
    QSignalSpy closed(m_a, &CTaskButton::closeClicked);
    closeButton(m_a)->show();
    QTest::mouseClick(closeButton(m_a), Qt::LeftButton);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(CTaskButton::currentTile(), nullptr);

    m_b->selectTile();
    ASSERT_EQ(CTaskButton::currentTile(), m_b);
    delete m_b;
    m_b = nullptr;
    EXPECT_EQ(CTaskButton::currentTile(), nullptr);
}

// Picture, caption colour and border by state, read from the painted tile.
TEST_F(TaskButtonTest, PaintsPictureCaptionAndBorderByState)
{
    QPixmap normal(40, 40), hover(40, 40), selected(40, 40);
    normal.fill(QColor(10, 200, 10));
    hover.fill(QColor(200, 10, 10));
    selected.fill(QColor(10, 10, 200));
    m_a->setTileIcons(normal, hover, selected);
    m_a->setTileColors(QColor(121, 121, 121), QColor(242, 115, 0), QColor(0, 200, 200));
    m_a->setTileText("Screen");

    auto look = [&] { return m_a->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const int w = m_a->width(), h = m_a->height();
    const QPoint picture((w - 40) / 2 + 20, h / 2 - 30 + 20);

    QImage img = look();
    EXPECT_EQ(QColor(img.pixel(picture)), QColor(10, 200, 10));
    EXPECT_EQ(QColor(img.pixel(w - 1, h / 2)), QColor(Qt::black));

    m_a->selectTile();
    img = look();
    EXPECT_EQ(QColor(img.pixel(picture)), QColor(10, 10, 200));
    EXPECT_EQ(QColor(img.pixel(0, h / 2)), QColor(0, 200, 200));
    EXPECT_EQ(QColor(img.pixel(w - 2, h / 2)), QColor(0, 200, 200));
    EXPECT_GT(countColour(img, QRect(0, h / 2 + 10, w, 28), qRgb(0, 200, 200)), 10); // the caption

    QEnterEvent enter(QPointF(45, 50), QPointF(45, 50), m_a->mapToGlobal(QPointF(45, 50)));
    QCoreApplication::sendEvent(m_a, &enter);
    img = look();
    EXPECT_EQ(QColor(img.pixel(picture)), QColor(200, 10, 10));
    EXPECT_EQ(QColor(img.pixel(0, h / 2)), QColor(242, 115, 0));
}

} // namespace GuiTest
} // namespace Zolva
