#include "app/gui/DragProxy.h"

#include <QFrame>
#include <QMouseEvent>
#include <QWidget>

#include "app/gui/tests/GuiFixture.h"

namespace Zolva {
namespace GuiTest {

using Gui::DragProxy;

namespace {

class DragProxyTest : public QtFixture
{
protected:
    void SetUp() override
    {
        QtFixture::SetUp();
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(400, 300);
        m_box = new QFrame(m_parent.get());
        m_box->setMinimumSize(30, 30);
        m_box->setGeometry(40, 40, 200, 200);
        m_proxy = new DragProxy(m_box);
        m_proxy->setBorderWidth(8, 8, 8, 8);
        m_parent->show();
    }
    void TearDown() override
    {
        m_parent.reset();
        QtFixture::TearDown();
    }

    // Press at `from` (box coordinates), move by `by`, release.
    void drag(QPoint from, QPoint by)
    {
        const QPointF global = m_box->mapToGlobal(QPointF(from));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(m_box, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + by), global + QPointF(by), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(m_box, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + by), global + QPointF(by), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_box, &release);
    }

    std::unique_ptr<QWidget> m_parent;
    QFrame* m_box = nullptr;
    DragProxy* m_proxy = nullptr;
};

} // namespace

TEST_F(DragProxyTest, RegionsOfA200PixelBox)
{
    struct Case {
        QPoint at;
        int region;
    } cases[] = {
        {{100, 0}, DragProxy::top},        {{196, 3}, DragProxy::topRight}, {{197, 100}, DragProxy::right},
        {{199, 199}, DragProxy::bottomRight}, {{100, 192}, DragProxy::bottom}, {{0, 199}, DragProxy::bottomLeft},
        {{7, 100}, DragProxy::left},       {{0, 0}, DragProxy::topLeft},    {{8, 8}, DragProxy::inside},
        {{191, 191}, DragProxy::inside},   {{200, 100}, DragProxy::none},   {{-1, 5}, DragProxy::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_proxy->hitTest(c.at), c.region) << c.at.x() << "," << c.at.y();
}

TEST_F(DragProxyTest, DragsResizeAndMoveInsideTheParent)
{
    struct Case {
        const char* what;
        QPoint from;
        QPoint by;
        QRect expected;
    } cases[] = {
        // 3 pixels from the right edge, 20 to the right: 20 wider.
        {"right edge", {196, 100}, {20, 0}, QRect(40, 40, 220, 200)},
        {"bottom-left corner", {2, 198}, {-10, 15}, QRect(30, 40, 210, 215)},
        {"top edge", {100, 2}, {0, 30}, QRect(40, 70, 200, 170)},
        // Narrower than the minimum plus 34 pixels: ignored.
        {"too narrow", {196, 100}, {-140, 0}, QRect(40, 40, 200, 200)},
        // Beyond the parent: held to its edge.
        {"right edge past the parent", {196, 100}, {300, 0}, QRect(40, 40, 360, 200)},
        // The inside moves; at the parent's left edge it stops.
        {"move", {100, 100}, {15, -10}, QRect(55, 30, 200, 200)},
        {"move past the left edge", {100, 100}, {-100, 0}, QRect(0, 40, 200, 200)},
        {"move past the bottom edge", {100, 100}, {0, 500}, QRect(40, 100, 200, 200)},
    };
    for (const Case& c : cases) {
        m_box->setGeometry(40, 40, 200, 200);
        drag(c.from, c.by);
        EXPECT_EQ(m_box->geometry(), c.expected) << c.what;
    }
}

TEST_F(DragProxyTest, CursorFollowsTheBorderAndResetsOnLeave)
{
    struct Case {
        QPoint at;
        Qt::CursorShape shape;
    } cases[] = {
        {{100, 2}, Qt::SizeVerCursor},   {{197, 100}, Qt::SizeHorCursor},  {{197, 2}, Qt::SizeBDiagCursor},
        {{2, 2}, Qt::SizeFDiagCursor},   {{100, 100}, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        QMouseEvent move(QEvent::MouseMove, QPointF(c.at), m_box->mapToGlobal(QPointF(c.at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_box, &move);
        EXPECT_EQ(m_box->cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
    QMouseEvent edge(QEvent::MouseMove, QPointF(197, 100), m_box->mapToGlobal(QPointF(197, 100)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_box, &edge);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_box, &leave);
    EXPECT_EQ(m_box->cursor().shape(), Qt::ArrowCursor);
}

} // namespace GuiTest
} // namespace Zolva
