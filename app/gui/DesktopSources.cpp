#include "app/gui/DesktopSources.h"

#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "infra/utils/JsonRead.h"
#include "platform/capture/Desktop.h"
#include "platform/capture/WindowTaskName.h"

namespace Zolva {
namespace Gui {

using Platform::DesktopRect;
using Platform::NativeWindow;

CDesktopSources::CDesktopSources() : m_desktop(std::make_unique<Platform::CDesktop>())
{
}

CDesktopSources::~CDesktopSources() = default;

int CDesktopSources::screenCount()
{
    std::vector<DesktopRect> screens;
    return m_desktop->getScreens(screens) ? static_cast<int>(screens.size()) : 0;
}

bool CDesktopSources::screenRect(int n, DesktopRect& rect)
{
    return m_desktop->getScreen(n, rect);
}

std::vector<TaskWindowItem> CDesktopSources::listWindows()
{
    std::vector<TaskWindowItem> items;
    std::vector<Platform::DesktopWindow> windows;
    m_desktop->getWindows(windows);
    for (const Platform::DesktopWindow& w : windows) {
        if (w.minimised || w.title.empty())
            continue;
        // WM_CLASS is optional on X: a window without one is still listed.
        std::string className;
        if (m_desktop->getWindowClass(w.id, className) && className == "Button")
            continue;
        TaskWindowItem item;
        item.text = Platform::windowTaskName(w);
        m_desktop->getWindowIcon(w.id, 16, item.icon);
        items.push_back(std::move(item));
    }
    return items;
}

NativeWindow CDesktopSources::findTaskWindow(const std::string& name)
{
    return m_desktop->findWindow(name);
}

bool CDesktopSources::clientRectInWindow(NativeWindow window, DesktopRect& rect)
{
    DesktopRect onRoot;
    return window != 0 && m_desktop->getWindowGeometry(window, onRoot, rect);
}

CPreviewPicture::CPreviewPicture() : m_pixels(new uint8_t[bufferSize])
{
    std::memset(m_pixels.get(), 0, bufferSize);
}

void CPreviewPicture::clear()
{
    m_width = 1920;
    m_height = 1080;
    std::memset(m_pixels.get(), 0, bufferSize);
}

bool CPreviewPicture::grab(CDesktopSources& sources, const Json::Value& record)
{
    const bool enabled = Utils::jsonToBool(Utils::jsonMember(record, "Enable"));
    NativeWindow window = 0;
    DesktopRect rect;
    const Json::Value& screen = Utils::jsonMember(record, "Screen");
    const Json::Value& name = Utils::jsonMember(record, "Name");
    if (!screen.isNull()) {
        window = sources.desktop().rootWindow();
        if (!sources.screenRect(Utils::jsonToInt(screen), rect))
            rect = DesktopRect{};
    } else if (!name.isNull()) {
        window = sources.findTaskWindow(Utils::jsonToString(name));
        if (!sources.clientRectInWindow(window, rect))
            rect = DesktopRect{};
    }
    if (window == 0 || !enabled || !sources.desktop().windowExists(window))
        return false;
    if (rect.width() <= 0 || rect.height() <= 0)
        return false;
    if (rect.width() > maxWidth || rect.height() > maxHeight)
        return grabScaled(sources, window, rect);

    m_width = rect.width();
    m_height = rect.height();
    // Rows of 4 × width bytes; the grab fills the first 3 × width of each
    // with BGR, which then spreads to BGRX from the right end, so no pixel
    // is overwritten before it is read.
    const size_t stride = size_t(m_width) * 4;
    uint8_t* out = m_pixels.get();
    if (!sources.desktop().grab(window, rect.left, rect.top, m_width, m_height, out, stride))
        return false;
    for (int y = 0; y < m_height; ++y) {
        uint8_t* row = out + size_t(y) * stride;
        for (int x = m_width - 1; x >= 0; --x) {
            const uint8_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            row[4 * x] = b;
            row[4 * x + 1] = g;
            row[4 * x + 2] = r;
            row[4 * x + 3] = 0xFF;
        }
    }
    return true;
}

bool CPreviewPicture::grabScaled(CDesktopSources& sources, NativeWindow window, const DesktopRect& rect)
{
    const int64_t sw = rect.width(), sh = rect.height();
    // The largest size of the source's proportions that fits the buffer.
    int64_t dw = maxWidth, dh = sh * maxWidth / sw;
    if (dh > maxHeight) {
        dh = maxHeight;
        dw = std::max<int64_t>(1, sw * maxHeight / sh);
    }
    dh = std::max<int64_t>(1, dh);

    // Source rows are read in bands and sampled (nearest pixel), so the
    // scratch memory stays small whatever the source's size.
    constexpr int64_t band = 16;
    std::vector<uint8_t> scratch(size_t(sw) * 3 * band);
    int64_t bandTop = -1, bandRows = 0;
    for (int64_t y = 0; y < dh; ++y) {
        const int64_t sy = y * sh / dh;
        if (bandTop < 0 || sy < bandTop || sy >= bandTop + bandRows) {
            bandTop = sy;
            bandRows = std::min(band, sh - sy);
            if (!sources.desktop().grab(window, rect.left, static_cast<int>(rect.top + bandTop), static_cast<int>(sw),
                                        static_cast<int>(bandRows), scratch.data(), size_t(sw) * 3))
                return false;
        }
        const uint8_t* src = scratch.data() + size_t(sy - bandTop) * size_t(sw) * 3;
        uint8_t* row = m_pixels.get() + size_t(y) * size_t(dw) * 4;
        for (int64_t x = 0; x < dw; ++x) {
            const uint8_t* p = src + size_t(x * sw / dw) * 3;
            row[4 * x] = p[0];
            row[4 * x + 1] = p[1];
            row[4 * x + 2] = p[2];
            row[4 * x + 3] = 0xFF;
        }
    }
    m_width = static_cast<int>(dw);
    m_height = static_cast<int>(dh);
    return true;
}

} // namespace Gui
} // namespace Zolva
