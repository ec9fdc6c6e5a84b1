#include "platform/capture/Desktop.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include "platform/capture/WindowTaskName.h"
#include "platform/capture/detail/XErrorTrap.h"
#include "platform/capture/detail/XImageGrabber.h"

namespace Zolva {
namespace Platform {

using Detail::CXErrorTrap;

struct DesktopInternal {
    std::string name;
    bool hasName = false;
    Display* display = nullptr;
    bool broken = false;
    std::chrono::steady_clock::time_point lastAttempt{};
    bool attempted = false;
    std::unique_ptr<Detail::CXImageGrabber> grabber;
    bool randr = false;

    Atom netClientListStacking = 0;
    Atom netClientList = 0;
    Atom netWmName = 0;
    Atom netWmPid = 0;
    Atom netWmState = 0;
    Atom netWmStateHidden = 0;
    Atom utf8String = 0;
    Atom netWmIcon = 0;

    ~DesktopInternal() { close(); }

    void close()
    {
        grabber.reset();
        if (display != nullptr)
            XCloseDisplay(display);
        display = nullptr;
        broken = false;
    }

    bool open()
    {
        if (display != nullptr && broken)
            close();
        if (display != nullptr)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (attempted && now - lastAttempt < std::chrono::seconds(1))
            return false;
        attempted = true;
        lastAttempt = now;
        display = Detail::openDisplay(hasName ? name.c_str() : nullptr, &broken);
        if (display == nullptr)
            return false;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        randr = XRRQueryExtension(display, &eventBase, &errorBase) == True &&
                XRRQueryVersion(display, &major, &minor) != 0 && (major > 1 || (major == 1 && minor >= 5));
        netClientListStacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
        netClientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
        netWmName = XInternAtom(display, "_NET_WM_NAME", False);
        netWmPid = XInternAtom(display, "_NET_WM_PID", False);
        netWmState = XInternAtom(display, "_NET_WM_STATE", False);
        netWmStateHidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
        utf8String = XInternAtom(display, "UTF8_STRING", False);
        netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
        grabber = std::make_unique<Detail::CXImageGrabber>(display);
        return true;
    }

    Window root() const { return DefaultRootWindow(display); }

    // A format-32 property as a list of values (Xlib hands them out as long).
    bool cardinals(Window w, Atom property, Atom type, std::vector<unsigned long>& values)
    {
        values.clear();
        CXErrorTrap trap(display);
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int rc = XGetWindowProperty(display, w, property, 0, 1L << 16, False, type, &actualType, &format,
                                          &count, &after, &data);
        if (rc == Success && data != nullptr && format == 32 && actualType == type) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        if (data != nullptr)
            XFree(data);
        return rc == Success && !trap.failed() && actualType == type;
    }

    bool textProperty(Window w, Atom property, Atom type, std::string& text)
    {
        CXErrorTrap trap(display);
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int rc = XGetWindowProperty(display, w, property, 0, 1L << 16, False, type, &actualType, &format,
                                          &count, &after, &data);
        const bool ok = rc == Success && data != nullptr && format == 8 && actualType == type;
        if (ok)
            text.assign(reinterpret_cast<const char*>(data), count);
        if (data != nullptr)
            XFree(data);
        return ok && !trap.failed();
    }

    std::string title(Window w)
    {
        std::string text;
        if (textProperty(w, netWmName, utf8String, text))
            return text;
        if (textProperty(w, XA_WM_NAME, XA_STRING, text)) {
            // ISO 8859-1 to UTF-8.
            std::string utf8;
            for (unsigned char c : text) {
                if (c < 0x80) {
                    utf8 += static_cast<char>(c);
                } else {
                    utf8 += static_cast<char>(0xC0 | (c >> 6));
                    utf8 += static_cast<char>(0x80 | (c & 0x3F));
                }
            }
            return utf8;
        }
        // Other encodings (compound text) through Xlib's converters.
        CXErrorTrap trap(display);
        XTextProperty prop{};
        if (XGetWMName(display, w, &prop) != 0 && prop.value != nullptr) {
            char** list = nullptr;
            int count = 0;
            if (Xutf8TextPropertyToTextList(display, &prop, &list, &count) >= Success && list != nullptr) {
                if (count > 0 && list[0] != nullptr)
                    text = list[0];
                XFreeStringList(list);
            } else {
                text.assign(reinterpret_cast<const char*>(prop.value), prop.nitems);
            }
            XFree(prop.value);
        }
        return text;
    }

    bool hidden(Window w)
    {
        std::vector<unsigned long> states;
        cardinals(w, netWmState, XA_ATOM, states);
        return std::find(states.begin(), states.end(), netWmStateHidden) != states.end();
    }

    bool attributes(Window w, XWindowAttributes& attr)
    {
        if (w == 0)
            return false;
        CXErrorTrap trap(display);
        const Status ok = XGetWindowAttributes(display, w, &attr);
        return ok != 0 && !trap.failed();
    }

    bool describe(Window w, DesktopWindow& entry)
    {
        XWindowAttributes attr;
        if (!attributes(w, attr))
            return false;
        entry.id = w;
        std::vector<unsigned long> pid;
        entry.hasPid = cardinals(w, netWmPid, XA_CARDINAL, pid) && !pid.empty();
        entry.owner = entry.hasPid ? static_cast<int64_t>(pid[0]) : static_cast<int64_t>(w);
        entry.title = title(w);
        entry.minimised = attr.map_state != IsViewable || hidden(w);
        return true;
    }

    // Bottom of the stacking order first.
    std::vector<Window> topLevel()
    {
        std::vector<unsigned long> list;
        if (cardinals(root(), netClientListStacking, XA_WINDOW, list) && !list.empty())
            return std::vector<Window>(list.begin(), list.end());
        if (cardinals(root(), netClientList, XA_WINDOW, list) && !list.empty())
            return std::vector<Window>(list.begin(), list.end());
        std::vector<Window> windows;
        CXErrorTrap trap(display);
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, root(), &rootReturn, &parent, &children, &count) != 0 && children != nullptr)
            windows.assign(children, children + count);
        if (children != nullptr)
            XFree(children);
        return windows;
    }

    bool rootSize(int& width, int& height)
    {
        XWindowAttributes attr;
        if (!attributes(root(), attr))
            return false;
        width = attr.width;
        height = attr.height;
        return true;
    }
};

CDesktop::CDesktop() : m_internal(new DesktopInternal)
{
}

CDesktop::CDesktop(const char* displayName) : m_internal(new DesktopInternal)
{
    if (displayName != nullptr) {
        m_internal->name = displayName;
        m_internal->hasName = true;
    }
}

CDesktop::~CDesktop()
{
    delete m_internal;
}

bool CDesktop::isOpen()
{
    return m_internal->open();
}

bool CDesktop::getScreens(std::vector<DesktopRect>& screens)
{
    screens.clear();
    DesktopInternal& d = *m_internal;
    if (!d.open())
        return false;
    if (d.randr) {
        CXErrorTrap trap(d.display);
        int count = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(d.display, d.root(), True, &count);
        if (monitors != nullptr) {
            for (int i = 0; i < count; ++i) {
                const XRRMonitorInfo& m = monitors[i];
                if (m.width > 0 && m.height > 0)
                    screens.push_back({m.x, m.y, m.x + m.width, m.y + m.height});
            }
            XRRFreeMonitors(monitors);
        }
        if (trap.failed())
            screens.clear();
    }
    if (screens.empty()) {
        int width = 0, height = 0;
        if (!d.rootSize(width, height))
            return false;
        screens.push_back({0, 0, width, height});
    }
    return true;
}

bool CDesktop::getScreen(int index, DesktopRect& rect)
{
    std::vector<DesktopRect> screens;
    if (index < 0 || !getScreens(screens) || index >= static_cast<int>(screens.size()))
        return false;
    rect = screens[static_cast<size_t>(index)];
    return true;
}

NativeWindow CDesktop::rootWindow()
{
    return m_internal->open() ? m_internal->root() : 0;
}

bool CDesktop::getWindows(std::vector<DesktopWindow>& windows)
{
    windows.clear();
    DesktopInternal& d = *m_internal;
    if (!d.open())
        return false;
    std::vector<Window> list = d.topLevel();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        DesktopWindow entry;
        if (d.describe(*it, entry))
            windows.push_back(std::move(entry));
    }
    return !d.broken;
}

NativeWindow CDesktop::findWindow(const std::string& taskName)
{
    int64_t owner = 0;
    std::string title;
    splitWindowTaskName(taskName, owner, title);
    std::vector<DesktopWindow> windows;
    if (!getWindows(windows))
        return 0;
    for (const DesktopWindow& w : windows)
        if (matchesWindowTaskName(w, owner, title))
            return w.id;
    return 0;
}

bool CDesktop::windowExists(NativeWindow window)
{
    XWindowAttributes attr;
    return m_internal->open() && m_internal->attributes(static_cast<Window>(window), attr);
}

bool CDesktop::isMinimised(NativeWindow window)
{
    DesktopInternal& d = *m_internal;
    XWindowAttributes attr;
    if (!d.open() || !d.attributes(static_cast<Window>(window), attr))
        return true;
    return attr.map_state != IsViewable || d.hidden(static_cast<Window>(window));
}

bool CDesktop::getWindowGeometry(NativeWindow window, DesktopRect& windowRect, DesktopRect& client)
{
    DesktopInternal& d = *m_internal;
    XWindowAttributes attr;
    if (!d.open() || !d.attributes(static_cast<Window>(window), attr))
        return false;
    CXErrorTrap trap(d.display);
    int x = 0, y = 0;
    Window child = 0;
    if (XTranslateCoordinates(d.display, static_cast<Window>(window), d.root(), 0, 0, &x, &y, &child) == 0 ||
        trap.failed())
        return false;
    windowRect = {x, y, x + attr.width, y + attr.height};
    client = {0, 0, attr.width, attr.height};
    return true;
}

bool CDesktop::getWindowClass(NativeWindow window, std::string& className)
{
    DesktopInternal& d = *m_internal;
    if (!d.open() || window == 0)
        return false;
    CXErrorTrap trap(d.display);
    XClassHint hint{};
    const Status ok = XGetClassHint(d.display, static_cast<Window>(window), &hint);
    const bool found = ok != 0 && !trap.failed() && hint.res_class != nullptr;
    if (found)
        className = hint.res_class;
    if (hint.res_name != nullptr)
        XFree(hint.res_name);
    if (hint.res_class != nullptr)
        XFree(hint.res_class);
    return found;
}

bool CDesktop::getWindowIcon(NativeWindow window, int size, DesktopIcon& icon)
{
    DesktopInternal& d = *m_internal;
    if (!d.open() || window == 0)
        return false;
    std::vector<unsigned long> data;
    if (!d.cardinals(static_cast<Window>(window), d.netWmIcon, XA_CARDINAL, data))
        return false;
    // The property is a list of pictures: width, height, then width ×
    // height pixels. It comes from another client, so every count is checked
    // against what is really there.
    constexpr uint64_t maxSide = 1024;
    size_t best = data.size();
    uint64_t bestWidth = 0, bestHeight = 0;
    for (size_t at = 0; at + 2 <= data.size();) {
        const uint64_t w = data[at] & 0xFFFFFFFFu, h = data[at + 1] & 0xFFFFFFFFu;
        if (w == 0 || h == 0 || w > maxSide || h > maxSide || w * h > data.size() - at - 2)
            break;
        const uint64_t side = std::max(w, h);
        const uint64_t bestSide = std::max(bestWidth, bestHeight);
        const bool better = best == data.size() ||
                            (side >= uint64_t(size) ? (bestSide < uint64_t(size) || side < bestSide) : side > bestSide);
        if (better) {
            best = at;
            bestWidth = w;
            bestHeight = h;
        }
        at += 2 + size_t(w * h);
    }
    if (best == data.size())
        return false;
    icon.width = static_cast<int>(bestWidth);
    icon.height = static_cast<int>(bestHeight);
    icon.argb.resize(size_t(bestWidth * bestHeight));
    for (size_t i = 0; i < icon.argb.size(); ++i)
        icon.argb[i] = static_cast<uint32_t>(data[best + 2 + i]);
    return true;
}

namespace {

// What of a width × height grab at (x, y) can be read from a drawable.
struct GrabArea {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool covered = false; // the whole rectangle
    bool empty() const { return right <= left || bottom <= top; }
};

} // namespace

// The part of the drawable that can be read, in its own coordinates: all
// of the root window; for a window, what of it lies on the screen (X
// refuses to read the rest).
static bool grabArea(DesktopInternal& d, CDesktop& desktop, NativeWindow drawable, int x, int y, int width,
                     int height, XWindowAttributes& attr, GrabArea& area)
{
    const Window w = static_cast<Window>(drawable);
    if (!d.attributes(w, attr))
        return false;
    DesktopRect readable{0, 0, attr.width, attr.height};
    if (w != d.root()) {
        if (attr.map_state != IsViewable)
            return false;
        DesktopRect onRoot, client;
        int rootWidth = 0, rootHeight = 0;
        if (!desktop.getWindowGeometry(drawable, onRoot, client) || !d.rootSize(rootWidth, rootHeight))
            return false;
        readable.left = std::max(0, -onRoot.left);
        readable.top = std::max(0, -onRoot.top);
        readable.right = std::min(attr.width, rootWidth - onRoot.left);
        readable.bottom = std::min(attr.height, rootHeight - onRoot.top);
    }
    area.left = std::max<int64_t>(x, readable.left);
    area.top = std::max<int64_t>(y, readable.top);
    area.right = std::min<int64_t>(int64_t(x) + width, readable.right);
    area.bottom = std::min<int64_t>(int64_t(y) + height, readable.bottom);
    area.covered = area.left == x && area.top == y && area.right == int64_t(x) + width &&
                   area.bottom == int64_t(y) + height;
    return true;
}

bool CDesktop::grab(NativeWindow drawable, int x, int y, int width, int height, uint8_t* bgr, size_t stride)
{
    DesktopInternal& d = *m_internal;
    if (width <= 0 || height <= 0 || bgr == nullptr || stride < size_t(width) * 3 || drawable == 0)
        return false;
    if (!d.open())
        return false;
    XWindowAttributes attr;
    GrabArea area;
    if (!grabArea(d, *this, drawable, x, y, width, height, attr, area))
        return false;
    if (!area.covered)
        for (int row = 0; row < height; ++row)
            std::memset(bgr + size_t(row) * stride, 0, size_t(width) * 3);
    if (area.empty())
        return true;

    uint8_t* at = bgr + size_t(area.top - y) * stride + size_t(area.left - x) * 3;
    return d.grabber->read(static_cast<Window>(drawable), attr.visual, attr.depth, static_cast<int>(area.left),
                           static_cast<int>(area.top), static_cast<int>(area.right - area.left),
                           static_cast<int>(area.bottom - area.top), at, stride);
}

bool CDesktop::grabView(NativeWindow drawable, int x, int y, int width, int height, std::vector<uint8_t>& scratch,
                        PixelView& view)
{
    DesktopInternal& d = *m_internal;
    if (width <= 0 || height <= 0 || drawable == 0 || !d.open())
        return false;
    XWindowAttributes attr;
    GrabArea area;
    if (!grabArea(d, *this, drawable, x, y, width, height, attr, area))
        return false;
    if (area.covered && d.grabber->readBgrx(static_cast<Window>(drawable), attr.visual, attr.depth, x, y, width,
                                            height, view.data, view.stride)) {
        view.layout = PixelView::bgrx32;
        return true;
    }
    const size_t stride = size_t(width) * 3;
    scratch.resize(stride * size_t(height));
    if (!grab(drawable, x, y, width, height, scratch.data(), stride))
        return false;
    view.data = scratch.data();
    view.stride = stride;
    view.layout = PixelView::bgr24;
    return true;
}

bool CDesktop::usesSharedMemory() const
{
    return m_internal->grabber != nullptr && m_internal->grabber->usesSharedMemory();
}

bool listDesktopWindows(std::vector<DesktopWindow>& windows)
{
    CDesktop desktop;
    return desktop.getWindows(windows);
}

} // namespace Platform
} // namespace Zolva
