// CDesktopSources: what the main window needs of the desktop to offer
// capture sources and to show a still picture of one: the screens, the
// windows a task can capture (with their icons), the lookup of a stored
// window name, and grabbing a source into the preview picture.
//
// Goes through platform/capture, the same layer the capture tasks use, so
// the window names shown here are the ones the capture finds again. Owns
// its display connection; GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/DesktopTypes.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Platform {
class CDesktop;
}

namespace Gui {

struct TaskWindowItem {
    std::string text; // "<owner>#<title>", as stored in a task's "Name"
    Platform::DesktopIcon icon; // width 0 when the window has none
};

class CDesktopSources
{
public:
    CDesktopSources();
    ~CDesktopSources();
    CDesktopSources(const CDesktopSources&) = delete;
    CDesktopSources& operator=(const CDesktopSources&) = delete;

    int screenCount();
    // Screen n's rectangle on the desktop; false when there is no such screen.
    bool screenRect(int n, Platform::DesktopRect& rect);
    // The windows a task can capture, top of the stacking order first: shown
    // (not minimised), with a title, and not of the class "Button".
    std::vector<TaskWindowItem> listWindows();
    // The window a stored "Name" stands for; 0 when none.
    Platform::NativeWindow findTaskWindow(const std::string& name);
    // The window's client area relative to its own top-left corner.
    bool clientRectInWindow(Platform::NativeWindow window, Platform::DesktopRect& rect);

    Platform::CDesktop& desktop() { return *m_desktop; }

private:
    std::unique_ptr<Platform::CDesktop> m_desktop;
};

// The still preview's picture: room for 3840 × 2160 pixels of 4 bytes
// (blue, green, red, unused), rows top first, allocated once.
class CPreviewPicture
{
public:
    static constexpr int maxWidth = 3840;
    static constexpr int maxHeight = 2160;
    static constexpr size_t bufferSize = size_t(maxWidth) * maxHeight * 4;

    CPreviewPicture();

    // Grabs the source of a task record ("Screen" or "Name") into the
    // buffer. False when the record is not enabled, names no source that can
    // be found, or the grab fails. A source larger than the buffer is
    // scaled down to fit it, keeping its proportions.
    bool grab(CDesktopSources& sources, const Json::Value& record);
    // Black, 1920 × 1080.
    void clear();

    const uint8_t* pixels() const { return m_pixels.get(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    bool grabScaled(CDesktopSources& sources, Platform::NativeWindow window, const Platform::DesktopRect& rect);

    std::unique_ptr<uint8_t[]> m_pixels;
    int m_width = 0;
    int m_height = 0;
};

} // namespace Gui
} // namespace Zolva
