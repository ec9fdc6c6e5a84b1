// The main window on a private X display, with access to its widgets by
// object name and helpers that act as the user would.
#pragma once

#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include "app/gui/MainWindow.h"
#include "app/gui/TaskButton.h"
#include "app/gui/tests/GuiFixture.h"

namespace Zolva {
namespace GuiTest {

class MainWindowFixture : public GuiFixture
{
protected:
    void TearDown() override
    {
        m_window.reset();
        GuiFixture::TearDown();
    }

    // Creates the window; `show` maps it at the top-left corner and waits
    // until it is on the screen.
    Gui::CMainWindow* open(bool show = true)
    {
        m_window = std::make_unique<Gui::CMainWindow>();
        if (show) {
            m_window->move(0, 0);
            m_window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get(), kExposeTimeoutMs));
            settle();
        }
        return m_window.get();
    }

    template <class W>
    W* child(const char* name) const
    {
        W* w = m_window->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QComboBox* combo(const char* name) const { return child<QComboBox>(name); }
    QCheckBox* check(const char* name) const { return child<QCheckBox>(name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }

    void click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        settle();
    }
    // A left press on a tile (tiles act on the press).
    void press(Gui::CTaskButton* tile)
    {
        ASSERT_NE(tile, nullptr);
        QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(45, 60));
        QTest::mouseRelease(tile, Qt::LeftButton, Qt::NoModifier, QPoint(45, 60));
        settle();
    }
    void closeTile(Gui::CTaskButton* tile)
    {
        ASSERT_NE(tile, nullptr);
        auto* close = tile->findChild<QPushButton*>("pushButtonClose");
        close->show();
        click(close);
    }
    // Picks an entry of a combo box as the user does (activated follows).
    void pick(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
        settle();
    }

    // The tiles of the row, left to right, by channel (-1: the add tile).
    std::vector<int> tileRow() const
    {
        std::vector<int> row;
        auto* frame = child<QFrame>("frameBottom");
        auto* layout = frame->layout();
        for (int i = 0; i < layout->count(); ++i)
            if (auto* tile = qobject_cast<Gui::CTaskButton*>(layout->itemAt(i)->widget()))
                row.push_back(tile == m_window->addTile() ? -1 : tile->taskIndex().toInt());
        return row;
    }

    std::unique_ptr<Gui::CMainWindow> m_window;
};

} // namespace GuiTest
} // namespace Zolva
