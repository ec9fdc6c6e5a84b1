#include "app/capture/SoftVideoEncoder.h"

#include <thread>

#include "app/local/LocalLog.h"
#include "infra/infra3/Ticks.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace Device {

const CSoftVideoEncoder::Library CSoftVideoEncoder::x264Library = {&X264_Enc_Open, &X264_Enc_Start, &X264_Enc_Close};

CSoftVideoEncoder::CSoftVideoEncoder(int, const Library* library)
    : Infra::CThread("SoftVideoEncoder", Infra::CThread::priorDefault),
      m_library(library != nullptr ? library : &x264Library),
      m_procs(8)
{
}

CSoftVideoEncoder::~CSoftVideoEncoder()
{
    destroyThread();
    if (m_handle != nullptr)
        m_library->close(m_handle);
}

void CSoftVideoEncoder::destroy()
{
    delete this;
}

Infra::CVersion CSoftVideoEncoder::getVersion()
{
    return Infra::CVersion("SoftVideoEncoder", 1, 0, 0, "", "Mar  2 2018");
}

bool CSoftVideoEncoder::start(Proc proc)
{
    LOCAL_LOG(Infra::printLevelTrace, "%s.%d\n", __FUNCTION__, __LINE__);
    Infra::CGuard guard(m_runMutex);
    m_procs.attach(proc);
    if (isThreadOver()) {
        m_keyOnNextPass = true;
        createThread();
    }
    return true;
}

bool CSoftVideoEncoder::stop(Proc proc)
{
    LOCAL_LOG(Infra::printLevelTrace, "%s.%d\n", __FUNCTION__, __LINE__);
    Infra::CGuard guard(m_runMutex);
    if (m_procs.detach(proc) == 0)
        destroyThread();
    return true;
}

bool CSoftVideoEncoder::hasFreeSlot()
{
    return true;
}

bool CSoftVideoEncoder::setFrameRate(int fps)
{
    m_frameRate = fps;
    return true;
}

bool CSoftVideoEncoder::putFrame(int width, int height, Memory::CPacket& picture)
{
    {
        std::lock_guard<std::mutex> guard(m_mailboxLock);
        m_mailbox.width = width;
        m_mailbox.height = height;
        m_mailbox.picture = picture;
        ++m_mailbox.sequence;
    }
    m_mailboxPut.notify_one();
    return true;
}

void CSoftVideoEncoder::takeFrame(Mailbox& out)
{
    std::lock_guard<std::mutex> guard(m_mailboxLock);
    out = m_mailbox;
}

namespace {

// Longest single wait of the thread: a stop waits no longer than this.
constexpr uint64_t kWaitStepUs = 50000;

} // namespace

bool CSoftVideoEncoder::waitNewer(uint64_t sequence, uint64_t deadline)
{
    std::unique_lock<std::mutex> guard(m_mailboxLock);
    while (m_mailbox.sequence == sequence && looping()) {
        const uint64_t now = Infra::getCurrentMicroSecond();
        if (now >= deadline)
            return false;
        const uint64_t step = std::min<uint64_t>(deadline - now, kWaitStepUs);
        m_mailboxPut.wait_for(guard, std::chrono::microseconds(step));
    }
    return m_mailbox.sequence != sequence;
}

void CSoftVideoEncoder::sleepUntil(uint64_t deadline)
{
    for (;;) {
        const uint64_t now = Infra::getCurrentMicroSecond();
        if (now >= deadline || !looping())
            return;
        const uint64_t step = std::min<uint64_t>(deadline - now, kWaitStepUs);
        std::this_thread::sleep_for(std::chrono::microseconds(step));
    }
}

int32_t CSoftVideoEncoder::bitrateFor(int32_t width, int32_t height)
{
    const int64_t pixels = int64_t(width) * height;
    return static_cast<int32_t>(2048 * ((pixels + 2073599) / 2073600));
}

size_t CSoftVideoEncoder::outputCapacity(int32_t width, int32_t height)
{
    const size_t share = size_t(width) * size_t(height) * 3 / 4;
    return share > minOutputCapacity ? share : minOutputCapacity;
}

EncOpenParam CSoftVideoEncoder::openParam(int32_t width, int32_t height, int32_t frameRate, int32_t bitrate,
                                          bool reopen)
{
    EncOpenParam p{};
    p.width = width;
    p.height = height;
    p.bitrate = bitrate;
    p.frameRate = frameRate;
    p.keyInterval = frameRate;
    p.bFrames = 0;
    p.rateControl = 2;
    p.threads = 4;
    p.profile = 2;
    p.reopen = reopen ? -1 : 0;
    p.level = -1;
    p.speed = 2;
    return p;
}

void CSoftVideoEncoder::threadProc()
{
    // Pass k is due at start + k periods, counted from the first picture.
    uint64_t start = 0;
    uint64_t due = 0;
    int periodRate = 0;
    uint64_t encoded = 0; // sequence of the last picture encoded (pictures count from 1)
    // A picture must hold its three planes; anything else is not encoded.
    const auto usable = [](const Mailbox& m) {
        return m.width > 0 && m.height > 0 && m.picture.valid() &&
               m.picture.size() >= size_t(m.width) * size_t(m.height) * 3 / 2;
    };
    while (looping()) {
        Mailbox frame;
        takeFrame(frame);
        if (!usable(frame)) {
            sleep(2);
            continue;
        }
        const int fps = m_frameRate > 0 ? m_frameRate.load() : defaultFrameRate;
        const uint64_t period = 1000000 / uint64_t(fps);
        uint64_t now = Infra::getCurrentMicroSecond();
        if (fps != periodRate || start == 0) {
            periodRate = fps;
            start = now;
            due = 0;
        }
        // A picture already encoded waits for its successor until the next
        // deadline; at that deadline it is encoded again.
        if (frame.sequence == encoded) {
            if (waitNewer(encoded, start + (due + 1) * period))
                takeFrame(frame);
            else if (!looping())
                break;
            if (!usable(frame))
                continue;
        }
        encodePass(frame);
        encoded = frame.sequence;

        now = Infra::getCurrentMicroSecond();
        ++due;
        const uint64_t next = start + due * period;
        if (now >= next + period) {
            // A whole period overrun: the count starts again from now rather
            // than encoding the missed passes back to back.
            LOCAL_LOG(Infra::printLevelDebug, "CSoftVideoEncoder cost time %f ms\n",
                      double(now - (next - period)) / 1000.0);
            start = now;
            due = 0;
            continue;
        }
        sleepUntil(next);
    }
}

void CSoftVideoEncoder::encodePass(const Mailbox& frame)
{
    const int32_t w = frame.width, h = frame.height;
    // A rate of 0 or less leaves no frame period: the default rate stands in.
    const int32_t fps = m_frameRate > 0 ? m_frameRate.load() : defaultFrameRate;
    const int32_t bitrate = bitrateFor(w, h);
    if (!m_opened) {
        m_opened = true;
        m_openWidth = w;
        m_openHeight = h;
        m_openFrameRate = fps;
        m_openBitrate = bitrate;
        const EncOpenParam param = openParam(w, h, fps, bitrate, false);
        m_handle = m_library->open(&param);
    }
    if (w != m_openWidth || h != m_openHeight || fps != m_openFrameRate || bitrate != m_openBitrate) {
        m_openWidth = w;
        m_openHeight = h;
        m_openFrameRate = fps;
        m_openBitrate = bitrate;
        if (m_handle != nullptr)
            m_library->close(m_handle);
        const EncOpenParam param = openParam(w, h, fps, bitrate, true);
        m_handle = m_library->open(&param);
    }
    if (m_handle == nullptr)
        return;

    const size_t capacity = outputCapacity(w, h);
    Memory::CPacket out(capacity);
    if (!out.valid())
        return;
    uint8_t* picture = frame.picture.getBuffer();
    const size_t luma = size_t(w) * size_t(h);
    EncInput input{};
    input.planes[0] = picture;
    input.planes[1] = picture + luma;
    input.planes[2] = picture + luma * 5 / 4;
    input.forceKeyFrame = m_keyOnNextPass ? 1 : 0;
    EncOutput output{};
    output.buffer = out.getBuffer();
    output.capacity = static_cast<int32_t>(capacity);
    if (m_library->start(m_handle, &input, &output) < 0 || output.length <= 0 || size_t(output.length) > capacity)
        return;
    out.resize(size_t(output.length));
    m_keyOnNextPass = false;
    m_procs(out);
}

} // namespace Device
} // namespace Zolva
