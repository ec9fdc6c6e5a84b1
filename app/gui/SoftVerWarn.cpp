#include "app/gui/SoftVerWarn.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextStream>

#include "app/gui/GuiModule.h"

namespace Zolva {
namespace Gui {

namespace {

const char* const kDatePrefix = "版本日期：    ";
// The version date is the last line; a line longer than this is cut.
constexpr qint64 kTailBytes = 64 * 1024;

} // namespace

CSoftVerWarn::CSoftVerWarn(QWidget* parent) : QDialog(parent)
{
    initGuiModule();
    setupUi();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    frame->installEventFilter(this);
    connect(pushButtonOK, &QPushButton::clicked, this, &QDialog::accept);

    QString date;
    if (readVersionDate("version.txt", date))
        label_3->setText(QString::fromUtf8(kDatePrefix) + date);
}

bool CSoftVerWarn::readVersionDate(const QString& path, QString& date)
{
    // Only a regular file: opening a pipe would block the dialog, and a
    // device could be read without end.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Only the last line is shown, so only the file's end is read: a huge
    // file costs no more than a small one.
    if (file.size() > kTailBytes)
        file.seek(file.size() - kTailBytes);
    QTextStream in(&file);
    date.clear();
    while (!in.atEnd())
        date = in.readLine();
    return true;
}

CSoftVerWarn::~CSoftVerWarn() = default;

void CSoftVerWarn::setupUi()
{
    if (objectName().isEmpty())
        setObjectName("CSoftVerWarn");
    resize(304, 203);
    setWindowTitle(QCoreApplication::translate("CSoftVerWarn", "CSoftVerWarn"));
    setStyleSheet(QString::fromUtf8("*{background-color:#29282e;font:10pt \"微软雅黑\";color: rgb(255, 255, 255);}\n"
                                    "QLineEdit{border:2px solid gray}"));

    frame = new QFrame(this);
    frame->setObjectName("frame");
    frame->setGeometry(0, 0, 360, 35);
    frame->setStyleSheet("background-color: rgb(50,50,50);");
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);

    label = new QLabel(frame);
    label->setObjectName("label");
    label->setGeometry(10, 10, 161, 20);
    QFont titleFont(QString::fromUtf8("黑体"), 12);
    titleFont.setBold(false);
    label->setFont(titleFont);
    label->setStyleSheet(QString::fromUtf8("font: 12pt \"黑体\";\ncolor: rgb(85, 170, 255);\n"
                                           "background-color: rgb(50, 50, 50);"));
    label->setTextFormat(Qt::AutoText);
    label->setAlignment(Qt::AlignCenter);
    label->setIndent(0);
    label->setText(QCoreApplication::translate("CSoftVerWarn", "Quorvane"));

    label_2 = new QLabel(this);
    label_2->setObjectName("label_2");
    label_2->setGeometry(50, 60, 201, 16);
    label_2->setText(QCoreApplication::translate("CSoftVerWarn", "版本号：       V1.000.0000000.0"));

    label_3 = new QLabel(this);
    label_3->setObjectName("label_3");
    label_3->setGeometry(50, 100, 201, 16);
    label_3->setText(QCoreApplication::translate("CSoftVerWarn", "版本日期：    2018-01-22"));

    pushButtonOK = new QPushButton(this);
    pushButtonOK->setObjectName("pushButtonOK");
    pushButtonOK->setGeometry(-30, 140, 350, 51);
    pushButtonOK->setStyleSheet("QPushButton{background-color:#29282e;border-color:#484d54}\n"
                                ":hover{background-color: rgb(60,60,60);border-color:#484d54}");
    pushButtonOK->setText(QCoreApplication::translate("CSoftVerWarn", "我知道了"));

    line = new QFrame(this);
    line->setObjectName("line");
    line->setGeometry(0, -40, 350, 350);
    line->setFrameShadow(QFrame::Raised);
    line->setFrameShape(QFrame::HLine);

    // Stacking as the form lists it: the line under everything else.
    line->lower();
}

bool CSoftVerWarn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != frame)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_drag.press(*this, *static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        m_drag.release();
        return true;
    case QEvent::MouseMove:
        m_drag.move(*this, *static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        // Painting and the rest go on: the title area draws its own colour.
        return QDialog::eventFilter(watched, event);
    }
}

} // namespace Gui
} // namespace Zolva
