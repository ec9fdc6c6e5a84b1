#include "app/capture/WinCapture.h"

#include <algorithm>
#include <climits>

#include <json/value.h>

#include "app/local/LocalLog.h"
#include "infra/component/Component.h"
#include "infra/infra3/Ticks.h"
#include "infra/infra3/Version.h"
#include "infra/memory/Packet.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Device {

namespace {

using Platform::DesktopRect;

// A "Rect" member as four values in 1/8192 units, each held to 0..8192 so
// that a bad entry can only pick a part of the area, never a huge grab.
bool readRect(const Json::Value& entry, int32_t (&rect)[4])
{
    const Json::Value& value = Utils::jsonMember(entry, "Rect");
    if (value.isNull())
        return false;
    for (int i = 0; i < 4; ++i)
        rect[i] = std::clamp(Utils::jsonToInt(Utils::jsonIndex(value, i)), 0, CWinCapture::rectUnits);
    return true;
}

// The screen formula: unsigned products shifted by 13.
int32_t screenPart(int32_t units, int32_t size)
{
    return static_cast<int32_t>((static_cast<uint32_t>(units) * static_cast<uint32_t>(size)) >> 13);
}

} // namespace

CWinCapture::CWinCapture(int channel)
    : Infra::CThread("WinCapThread", Infra::CThread::priorDefault), m_procs(8), m_channel(channel)
{
    m_eventManager = Component::getLocalInstance<Media::IEventManagerEx>();
}

CWinCapture::~CWinCapture()
{
    destroyThread();
    SCALE_close(m_scaler);
}

void CWinCapture::destroy()
{
    delete this;
}

Infra::CVersion CWinCapture::getVersion()
{
    return Infra::CVersion("DeviceVideoCapture", 1, 0, 0, "", "Mar  2 2018");
}

bool CWinCapture::start(Proc proc)
{
    LOCAL_LOG(Infra::printLevelTrace, "%s.%d\n", __FUNCTION__, __LINE__);
    Infra::CGuard guard(m_runMutex);
    m_procs.attach(proc);
    if (isThreadOver())
        createThread();
    return true;
}

bool CWinCapture::stop(Proc proc)
{
    LOCAL_LOG(Infra::printLevelTrace, "%s.%d\n", __FUNCTION__, __LINE__);
    Infra::CGuard guard(m_runMutex);
    if (m_procs.detach(proc) == 0)
        destroyThread();
    return true;
}

bool CWinCapture::setPacketReceiver(IPacketReceiver* receiver)
{
    m_receiver = receiver;
    return true;
}

CWinCapture::Settings CWinCapture::settings()
{
    Infra::CGuard guard(m_configMutex);
    return m_settings;
}

bool CWinCapture::setCaptureConfig(const Json::Value& entry)
{
    Infra::CGuard guard(m_configMutex);
    Settings& s = m_settings;
    s.mode = modeUnset;
    s.window = 0;

    const Json::Value& enable = Utils::jsonMember(entry, "Enable");
    if (!enable.isNull())
        s.enabled = Utils::jsonToBool(enable);
    // The encoder takes one picture per frame period: grabbing more often
    // only burns the time of the pictures it never sees. A rate of 0 or
    // less leaves no period, as for the encoder.
    const Json::Value& rate = Utils::jsonMember(entry, "Framerate");
    const int frameRate = rate.isNull() ? defaultFrameRate : Utils::jsonToInt(rate);
    s.frameRate = frameRate > 0 ? std::min(frameRate, 1000) : defaultFrameRate;

    int32_t rect[4] = {};
    const bool hasRect = readRect(entry, rect);
    const Json::Value& screen = Utils::jsonMember(entry, "Screen");
    const Json::Value& name = Utils::jsonMember(entry, "Name");
    if (!screen.isNull()) {
        s.window = m_configDesktop.rootWindow();
        s.screen = Utils::jsonToInt(screen);
        // A screen that cannot be found keeps the previous rectangle.
        DesktopRect display;
        const bool found = m_configDesktop.getScreen(s.screen, display);
        if (hasRect) {
            if (found) {
                const int32_t w = display.width(), h = display.height();
                s.rect = {display.left + screenPart(rect[0], w), display.top + screenPart(rect[1], h),
                          display.left + screenPart(rect[2], w), display.top + screenPart(rect[3], h)};
            }
            s.mode = modeScreenRegion;
        } else {
            if (found)
                s.rect = display;
            s.mode = modeWholeScreen;
        }
    } else if (!name.isNull()) {
        s.window = m_configDesktop.findWindow(Utils::jsonToString(name));
        DesktopRect onRoot, client;
        const bool geometry = s.window != 0 && m_configDesktop.getWindowGeometry(s.window, onRoot, client);
        if (!hasRect) {
            if (geometry)
                s.rect = client;
            s.mode = modeWindowClient;
        } else {
            if (geometry) {
                const int32_t w = client.right, h = client.bottom;
                s.rect = {rect[0] * w / rectUnits + client.left, rect[1] * h / rectUnits + client.top,
                          rect[2] * w / rectUnits + client.left, rect[3] * h / rectUnits + client.top};
            }
            s.mode = modeWindowRegion;
        }
    }
    return true;
}

void CWinCapture::reportWarning()
{
    if (m_warningSent)
        return;
    m_warningSent = true;
    if (m_eventManager)
        m_eventManager->notify(m_channel, "Warning");
}

void CWinCapture::reportNormal()
{
    if (!m_warningSent)
        return;
    m_warningSent = false;
    if (m_eventManager)
        m_eventManager->notify(m_channel, "Normal");
}

uint64_t CWinCapture::now() const
{
    const Clock clock = m_clock.load();
    return clock ? clock() : Infra::getCurrentMicroSecond();
}

void CWinCapture::threadProc()
{
    // A connection per run: opened here, closed when the thread ends.
    Platform::CDesktop desktop;
    std::vector<uint8_t> scratch;
    // Deadlines run from a fixed start: pass k is due at start + k periods.
    uint64_t start = now();
    uint64_t due = 0;
    int periodRate = 0;
    while (looping()) {
        const int pause = capturePass(desktop, scratch);
        if (pause > 0) {
            sleep(pause);
            continue;
        }
        const int rate = settings().frameRate;
        const uint64_t passEnd = now();
        const uint64_t period = 1000000 / uint64_t(rate);
        // A late pass is followed at once by the next one; a new rate, or
        // a pass that missed a whole deadline (a stall, a pause), starts the
        // count again from now instead of grabbing the missed pictures back
        // to back.
        if (rate != periodRate || passEnd >= start + (due + 2) * period) {
            periodRate = rate;
            start = passEnd;
            due = 0;
        }
        ++due;
        const uint64_t next = start + due * period;
        // In steps, so that a stop at a low rate is not held up.
        for (uint64_t t = passEnd; t < next && looping(); t = now())
            sleep(static_cast<int>(std::min<uint64_t>((next - t + 999) / 1000, 50)));
    }
}

int CWinCapture::capturePass(Platform::CDesktop& desktop, std::vector<uint8_t>& scratch)
{
    const Settings s = settings();
    if (!s.enabled)
        return 50;
    if (s.mode == modeUnset)
        return 5;
    if (s.window == 0 || !desktop.windowExists(s.window)) {
        reportWarning();
        return 50;
    }

    DesktopRect rect = s.rect;
    if (s.mode == modeWindowRegion || s.mode == modeWindowClient) {
        if (desktop.isMinimised(s.window)) {
            reportWarning();
            return 5;
        }
        DesktopRect onRoot;
        if (s.mode == modeWindowClient && !desktop.getWindowGeometry(s.window, onRoot, rect)) {
            reportWarning();
            return 50;
        }
    }

    // An empty area (a zero-size window, a screen that was never found) has
    // nothing to grab: no empty pictures, no scaler of size 0.
    const int32_t width = alignedWidth(rect.width());
    const int32_t height = alignedHeight(rect.height());
    if (rect.empty() || width > maxSide || height > maxSide) {
        reportWarning();
        return 50;
    }

    // The shared-memory image itself goes to the scaler when it can.
    Platform::PixelView pixels;
    if (!desktop.grabView(s.window, rect.left, rect.top, width, height, scratch, pixels)) {
        reportWarning();
        return 50;
    }

    Memory::CPacket picture(size_t(width) * size_t(height) * 3 / 2);
    if (!picture.valid() || !convert(pixels, width, height, picture))
        return 50;
    reportNormal();
    ++m_grabs;
    m_procs(width, height, picture);
    return 0;
}

bool CWinCapture::convert(const Platform::PixelView& pixels, int32_t width, int32_t height,
                          Memory::CPacket& picture)
{
    if (m_scaler == nullptr || width != m_scalerWidth || height != m_scalerHeight ||
        pixels.layout != m_scalerLayout) {
        SCALE_close(m_scaler);
        const int32_t format = pixels.layout == Platform::PixelView::bgrx32 ? SCALE_SRC_BGRA : SCALE_SRC_BGR24;
        const ScaleOpenParam param{width, height, width, width, height, width, format, SCALE_DST_YV12, 0, 0};
        m_scaler = SCALE_open(&param);
        m_scalerWidth = m_scaler != nullptr ? width : 0;
        m_scalerHeight = m_scaler != nullptr ? height : 0;
        m_scalerLayout = pixels.layout;
        if (m_scaler == nullptr)
            return false;
    }
    uint8_t* out = picture.getBuffer();
    const size_t luma = size_t(width) * size_t(height);
    // The chroma pointers go over as (Cr, Cb) into a destination whose
    // memory order is then Y, Cb, Cr: the encoder's input.
    if (pixels.stride > size_t(INT32_MAX))
        return false;
    const ScalePicture src{{const_cast<uint8_t*>(pixels.data), nullptr, nullptr, nullptr},
                           {static_cast<int32_t>(pixels.stride), 0, 0, 0}};
    const ScalePicture dst{{out, out + luma * 5 / 4, out + luma, nullptr}, {width, width / 2, width / 2, 0}};
    if (SCALE_start(m_scaler, &src, &dst) != 0)
        return false;
    picture.resize(luma * 3 / 2);
    return true;
}

} // namespace Device
} // namespace Zolva
