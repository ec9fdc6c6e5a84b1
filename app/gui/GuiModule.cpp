#include "app/gui/GuiModule.h"

#include <QFont>
#include <QStringList>
#include <QtGlobal>

// The resource object sits in a static library: without a reference the
// linker would drop it, and Q_INIT_RESOURCE must be used outside any
// namespace.
static void initGuiResources()
{
    Q_INIT_RESOURCE(gui);
}

namespace Zolva {
namespace Gui {

void initGuiModule()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initGuiResources();

    // The texts are Chinese: the families the style sheets name fall back to
    // an installed CJK font, before any other.
    const QStringList cjk = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback"};
    QFont::insertSubstitutions(QString::fromUtf8("微软雅黑"), cjk);
    QFont::insertSubstitutions(QString::fromUtf8("黑体"), cjk);
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               QStringList{"Liberation Serif", "DejaVu Serif"} + cjk);
}

} // namespace Gui
} // namespace Zolva
