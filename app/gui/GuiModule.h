// Set-up of the Qt interface's shared pieces: the compiled-in pictures
// (":/Resources/images/...") and the substitutes for the font families the
// style sheets name ("微软雅黑", "黑体", "Times New Roman"), which a Linux
// desktop does not have.
//
// Every window and dialog of this library calls it in its constructor; the
// start-up may call it earlier. Idempotent; GUI thread, after the Qt
// application object exists.
#pragma once

namespace Zolva {
namespace Gui {

void initGuiModule();

} // namespace Gui
} // namespace Zolva
