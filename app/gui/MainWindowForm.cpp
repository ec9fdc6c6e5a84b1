// The widget tree of the main window: object names, sizes, layouts and
// style sheets, as the form "CMainWindowClass" defines them.
#include "app/gui/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Zolva {
namespace Gui {

namespace {

QString titleButtonStyle(const char* picture, bool tooltipLine)
{
    QString style = QString("QPushButton{border-image: url(:/Resources/images/%1Normal.png);}\n"
                            "QPushButton:hover{border-image: url(:/Resources/images/%1Focus.png);}")
                        .arg(picture);
    if (tooltipLine)
        style += "\nQToolTip{color: rgb(0, 0, 0);}";
    return style;
}

QPushButton* titleButton(QWidget* parent, const char* name, const char* picture)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMinimumSize(20, 20);
    button->setMaximumSize(20, 20);
    button->setStyleSheet(titleButtonStyle(picture, true));
    return button;
}

QHBoxLayout* hbox(QWidget* parent, const char* name, int spacing)
{
    auto* layout = new QHBoxLayout(parent);
    layout->setObjectName(name);
    layout->setSpacing(spacing);
    return layout;
}

QSpacerItem* hspacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

const char* const kBarButtonStyle = "QPushButton{background-color:#29282e;border-color:#484d54}\n"
                                    ":hover{background-color: rgb(60,60,60);border-color:#484d54}";

} // namespace

QString CMainWindow::revertButtonStyle(bool maximised)
{
    return titleButtonStyle(maximised ? "winRevert" : "winMax", false);
}

void CMainWindow::setupUi()
{
    if (objectName().isEmpty())
        setObjectName("CMainWindowClass");
    resize(1068, 727);
    setStyleSheet("*{color:white}\nQToolTip{color: rgb(0, 0, 0);}");

    centralWidget = new QWidget(this);
    centralWidget->setObjectName("centralWidget");
    verticalLayout = new QVBoxLayout(centralWidget);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    // Title bar.
    frameTitle = new QFrame(centralWidget);
    frameTitle->setObjectName("frameTitle");
    frameTitle->setMinimumHeight(35);
    frameTitle->setMaximumHeight(35);
    frameTitle->setStyleSheet(".QFrame{background-color:#29282e}");
    frameTitle->setFrameShape(QFrame::StyledPanel);
    frameTitle->setFrameShadow(QFrame::Raised);
    horizontalLayout = hbox(frameTitle, "horizontalLayout", 0);
    horizontalLayout->setContentsMargins(5, 0, 5, 0);
    labelIcon = new QLabel(frameTitle);
    labelIcon->setObjectName("labelIcon");
    labelIcon->setMinimumSize(16, 16);
    labelIcon->setMaximumSize(16, 16);
    labelIcon->setStyleSheet("border-image: url(:/Resources/images/winLog.png);");
    horizontalLayout->addWidget(labelIcon);
    labelTitle = new QLabel(frameTitle);
    labelTitle->setObjectName("labelTitle");
    labelTitle->setStyleSheet("font: 800 11pt \"Times New Roman\";\ncolor: rgb(85, 170, 255);");
    horizontalLayout->addWidget(labelTitle);
    horizontalLayout->addItem(hspacer());
    pushButtonHelp = titleButton(frameTitle, "pushButtonHelp", "help");
    pushButtonVersion = titleButton(frameTitle, "pushButtonVersion", "version");
    pushButtonCfgServer = titleButton(frameTitle, "pushButtonCfgServer", "setting");
    pushButtonMin = titleButton(frameTitle, "pushButtonMin", "winMin");
    pushButtonMin->setStyleSheet(pushButtonMin->styleSheet() + "\n\n");
    pushButtonRevert = titleButton(frameTitle, "pushButtonRevert", "winMax");
    pushButtonClose = titleButton(frameTitle, "pushButtonClose", "winClose");
    for (QPushButton* b :
         {pushButtonHelp, pushButtonVersion, pushButtonCfgServer, pushButtonMin, pushButtonRevert, pushButtonClose})
        horizontalLayout->addWidget(b);
    verticalLayout->addWidget(frameTitle);

    // Preview area.
    framePreview = new QFrame(centralWidget);
    framePreview->setObjectName("framePreview");
    framePreview->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    framePreview->setFrameShape(QFrame::StyledPanel);
    framePreview->setFrameShadow(QFrame::Raised);
    widgetStartTask = new QWidget(framePreview);
    widgetStartTask->setObjectName("widgetStartTask");
    widgetStartTask->setGeometry(10, 482, 689, 30);
    widgetStartTask->setMaximumHeight(40);
    horizontalLayout_2 = hbox(widgetStartTask, "horizontalLayout_2", 0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->addItem(hspacer());
    pushButtonStartTask = new QPushButton(widgetStartTask);
    pushButtonStartTask->setObjectName("pushButtonStartTask");
    pushButtonStartTask->setMinimumSize(120, 30);
    pushButtonStartTask->setStyleSheet("border: 2px solid #8f8f91;\nborder-radius: 15px;");
    horizontalLayout_2->addWidget(pushButtonStartTask);
    horizontalLayout_2->addItem(hspacer());
    verticalLayout->addWidget(framePreview, 1);

    // Settings panel.
    framePanel = new QFrame(centralWidget);
    framePanel->setObjectName("framePanel");
    framePanel->setMinimumHeight(50);
    framePanel->setMaximumHeight(50);
    framePanel->setStyleSheet(".QFrame{background-color: #3f4347;}");
    framePanel->setFrameShape(QFrame::StyledPanel);
    framePanel->setFrameShadow(QFrame::Raised);
    horizontalLayout_7 = hbox(framePanel, "horizontalLayout_7", 20);
    horizontalLayout_7->setContentsMargins(30, 0, 30, 0);

    struct Field {
        QFrame** frame;
        const char* frameName;
        QHBoxLayout** layout;
        const char* layoutName;
        QLabel** label;
        const char* labelName;
        QComboBox** combo;
        const char* comboName;
        int minWidth;
    } fields[] = {
        {&frame, "frame", &horizontalLayout_4, "horizontalLayout_4", &label, "label", &comboBoxTaskType,
         "comboBoxTaskType", 100},
        {&frame_3, "frame_3", &horizontalLayout_5, "horizontalLayout_5", &label_4, "label_4", &comboBoxWin,
         "comboBoxWin", 210},
        {&frame_4, "frame_4", &horizontalLayout_6, "horizontalLayout_6", &label_5, "label_5", &comboBoxRate,
         "comboBoxRate", 80},
    };
    for (const Field& f : fields) {
        *f.frame = new QFrame(framePanel);
        (*f.frame)->setObjectName(f.frameName);
        *f.layout = hbox(*f.frame, f.layoutName, 0);
        *f.label = new QLabel(*f.frame);
        (*f.label)->setObjectName(f.labelName);
        (*f.label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*f.layout)->addWidget(*f.label);
        *f.combo = new QComboBox(*f.frame);
        (*f.combo)->setObjectName(f.comboName);
        (*f.combo)->setMinimumSize(f.minWidth, 30);
        (*f.combo)->setStyleSheet("background-color:#29282e");
        (*f.layout)->addWidget(*f.combo);
        horizontalLayout_7->addWidget(*f.frame);
    }
    horizontalLayout_7->addItem(hspacer());
    checkBoxCapture = new QCheckBox(framePanel);
    checkBoxCapture->setObjectName("checkBoxCapture");
    horizontalLayout_7->addWidget(checkBoxCapture);
    horizontalLayout_7->addItem(hspacer());
    checkBoxEnable = new QCheckBox(framePanel);
    checkBoxEnable->setObjectName("checkBoxEnable");
    horizontalLayout_7->addWidget(checkBoxEnable);
    horizontalLayout_7->addItem(hspacer());
    pushButtonSave = new QPushButton(framePanel);
    pushButtonSave->setObjectName("pushButtonSave");
    pushButtonSave->setMinimumSize(86, 30);
    pushButtonSave->setMaximumSize(86, 30);
    pushButtonSave->setDefault(false);
    pushButtonSave->setAutoDefault(false);
    pushButtonSave->setStyleSheet("QPushButton{background-color:#29282e;border-color:#484d54}\n"
                                  ":hover{background-color:rgb(63, 63, 63);border-color:#484d54}\n"
                                  ":!enabled{background-color:rgb(121, 121, 121);}\n\n\n");
    horizontalLayout_7->addWidget(pushButtonSave);
    verticalLayout->addWidget(framePanel);

    line = new QFrame(centralWidget);
    line->setObjectName("line");
    line->setMinimumHeight(2);
    line->setMaximumHeight(2);
    line->setStyleSheet("background-color: black;");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(0);
    verticalLayout->addWidget(line);

    // Task row and the buttons for all tasks.
    frameBottom = new QFrame(centralWidget);
    frameBottom->setObjectName("frameBottom");
    frameBottom->setMinimumHeight(100);
    frameBottom->setMaximumHeight(100);
    frameBottom->setAutoFillBackground(false);
    frameBottom->setStyleSheet(".QFrame{background-color:#29282e;}");
    frameBottom->setFrameShape(QFrame::NoFrame);
    frameBottom->setFrameShadow(QFrame::Plain);
    frameBottom->setLineWidth(0);
    horizontalLayoutBottom = hbox(frameBottom, "horizontalLayoutBottom", 0);
    horizontalLayoutBottom->setContentsMargins(0, 0, 0, 0);
    horizontalLayoutBottom->addItem(hspacer());
    widget = new QWidget(frameBottom);
    widget->setObjectName("widget");
    widget->setMaximumWidth(450);
    widget->setStyleSheet("QPushButton{background-color:#29282e;border-color:#484d54}\n"
                          ":hover{background-color: #292B30;border-color: rgb(255, 85, 0)}");
    horizontalLayout_3 = hbox(widget, "horizontalLayout_3", 6);
    horizontalLayout_3->setContentsMargins(30, 0, 30, 0);
    for (auto [button, name] : {std::pair{&pushButtonStartAll, "pushButtonStartAll"},
                                std::pair{&pushButtonPause, "pushButtonPause"},
                                std::pair{&pushButtonClear, "pushButtonClear"}}) {
        *button = new QPushButton(widget);
        (*button)->setObjectName(name);
        (*button)->setMinimumSize(86, 30);
        (*button)->setMaximumSize(86, 30);
        (*button)->setStyleSheet(kBarButtonStyle);
        horizontalLayout_3->addWidget(*button);
    }
    horizontalLayoutBottom->addWidget(widget);
    verticalLayout->addWidget(frameBottom);

    setCentralWidget(centralWidget);
    retranslateUi();
}

void CMainWindow::retranslateUi()
{
    auto tr = [](const char* text) { return QCoreApplication::translate("CMainWindowClass", text); };
    setWindowTitle(tr("Quorvane"));
    labelTitle->setText(tr("  Quorvane"));
    pushButtonStartTask->setText(tr("点击开始任务"));
    label->setText(tr("任务类型："));
    label_4->setText(tr("屏幕选择："));
    label_5->setText(tr("帧率："));
    checkBoxCapture->setText(tr("区域捕捉(自定义区域大小)"));
    checkBoxEnable->setText(tr("使能"));
    pushButtonSave->setText(tr("保存"));
    pushButtonStartAll->setText(tr("全部使能"));
    pushButtonPause->setText(tr("全部暂停"));
    pushButtonClear->setText(tr("清空任务"));
}

void CMainWindow::setupButtonTips()
{
    auto tr = [](const char* text) { return QCoreApplication::translate("CMainWindowClass", text); };
    pushButtonHelp->setToolTip(tr("帮助"));
    pushButtonVersion->setToolTip(tr("版本信息"));
    pushButtonCfgServer->setToolTip(tr("配置管理"));
    pushButtonMin->setToolTip(tr("最小化"));
    pushButtonRevert->setToolTip(tr("切换"));
    pushButtonClose->setToolTip(tr("关闭"));
}

} // namespace Gui
} // namespace Zolva
