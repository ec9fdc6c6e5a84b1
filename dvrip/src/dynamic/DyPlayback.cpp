// The playback operations of a dynamic link: start (playback or download),
// pause, seek, stop, speed, the reader value, and the compressed playback
// of several channels with its control.
#include <cstdlib>
#include <ctime>

#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/dynamic/CompositeHelpers.h"
#include "dvrip/src/dynamic/DyOperation.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "dvrip/src/record/IVideoComposite.h"
#include "dvrip/src/record/PlaybackCompressHelper.h"
#include "dvrip/src/record/RecordProcess.h"
#include "infra/component/Component.h"
#include "infra/infra3/SystemTime.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr int kSynopsisType = 5;
constexpr size_t kMaxPlaybackChannels = 1024;

int recordType(const std::string& request)
{
    const std::string text = CNetDynamicManager::GetValue("Type", request);
    if (text == "SynopsisRecord")
        return kSynopsisType;
    const int type = std::atoi(text.c_str());
    return type < 0 || type > 4 ? 0 : type;
}

}  // namespace

int CDyOperation::DyPlaybackStart(const std::string& request, int download)
{
    const int channel = IntValue("channel", request) - 1;
    const std::string startText = GetValue("StartTime", request);
    const std::string endText = GetValue("EndTime", request);
    const int disk = IntValue("DriveNo", request);
    const int cluster = IntValue("ClusterNo", request);
    const int hint = IntValue("Hint", request);
    const int direction = HasKey("Direction", request) ? IntValue("Direction", request) : 0;
    const int isTime = HasKey("IsTime", request) ? IntValue("IsTime", request) : 0;
    const int type = recordType(request);
    // A channel the device does not have would reach the finder and the
    // reader's tables.
    if (channel < 0 || channel >= CDVRIPMagicBox::instance()->getChannelCount() || isTime >= 2 ||
        startText.empty() || endText.empty()) {
        DVRIP_TRACE("CDyOperation::DyPlaybackStart>>>>>error request !!! \n");
        return -1;
    }
    if (!m_record) {
        conn* main = mainConnection();
        if (main == nullptr)
            return -1;
        m_record.reset(new RecordProcess(main, m_sock, channel));
    }
    if (m_record->getState() == RecordProcess::stateStarted) {
        DVRIP_TRACE("-W-%ld::%s(%d)\n", static_cast<long>(std::time(nullptr)), __FILE__, __LINE__);
        return -1;
    }
    DVRIP_TRACE("iDisk(%d)  hint(%d )  iClus(%d)\n", disk, hint, cluster);
    m_record->setStartTimeRecord(Infra::SystemTime());
    Infra::SystemTime start;
    Infra::SystemTime end;
    parseTime(&start, startText);
    parseTime(&end, endText);
    DVRIP_TRACE("Locate file %04d-%02d-%02d %02d:%02d:%02d ~ %04d-%02d-%02d %02d:%02d:%02d %s\n", start.year,
                start.month, start.day, start.hour, start.minute, start.second, end.year, end.month, end.day, end.hour,
                end.minute, end.second, type == 4 ? ".jpg" : ".dav");
    const int mode = download == 1 ? 1 : (direction == 1 ? 2 : 0);
    m_record->setReadMode(channel, mode);
    const Infra::SystemTime* endTime = isTime == 1 || mode == 1 ? &end : nullptr;
    const bool located = m_record->getDirectoryPaths(channel, disk, hint, static_cast<uint32_t>(cluster), start,
                                                     endTime, type);
    m_record->setStartTimeRecord(start);
    if (!located) {
        DVRIP_WARN("%s:%d, Locate is failed!\n", __FILE__, __LINE__);
        return -1;
    }
    return m_record->StartHDiskReader(channel, start, endTime) ? 0 : -1;
}

int CDyOperation::DyPlayPause(const std::string& request)
{
    if (m_creatingCode == dyPlayCompress)
        return DyPlayPauseCompress(request);
    const int channel = IntValue("channel", request) - 1;
    const int pause = IntValue("Pause", request);
    DVRIP_TRACE("%s:%s!!!!!\n", __func__, request.c_str());
    if (!m_record)
        return -1;
    // 1 resumes: the client names the state it leaves.
    const bool done = pause == 1 ? m_record->resumeHDiskReader(channel) : m_record->pauseHDiskReader(channel);
    return done ? 0 : -1;
}

int CDyOperation::DyControlPlay(const std::string& request)
{
    if (m_creatingCode == dyPlayCompress)
        return DyControlPlayCompress(request);
    if (!m_record)
        return -1;
    const int channel = IntValue("channel", request) - 1;
    const int offsetType = IntValue("OffsetType", request);
    const int length = IntValue("Length", request);
    DVRIP_TRACE("CDyOperation:: DyControlPlay>>>>(%s) channel=%d, offsettype=%d, length=%d\n", request.c_str(),
                channel, offsetType, length);
    uint32_t timeOffset = 0;
    uint32_t byteOffset = 0;
    if (offsetType == 1) {
        if (length == -1)
            DVRIP_TRACE("-----ERROR,there has neither offset Len nor offset time!!!!!\n");
        else
            timeOffset = static_cast<uint32_t>(length) & 0x7FFFFFFFu;
    } else {
        byteOffset = (static_cast<uint32_t>(length) << 10) & 0x7FFFFFFFu;
    }
    if (byteOffset > 0)
        return m_record->seekOffset(byteOffset) ? 0 : -1;
    const Infra::SystemTime record = m_record->getStartTimeRecord();
    std::tm tm{};
    tm.tm_year = record.year - 1900;
    tm.tm_mon = record.month - 1;
    tm.tm_mday = record.day;
    tm.tm_hour = record.hour;
    tm.tm_min = record.minute;
    tm.tm_sec = record.second;
    tm.tm_isdst = -1;
    const std::time_t at = std::mktime(&tm) + static_cast<std::time_t>(timeOffset);
    std::tm local{};
    ::localtime_r(&at, &local);
    Infra::SystemTime target;
    target.year = local.tm_year + 1900;
    target.month = local.tm_mon + 1;
    target.day = local.tm_mday;
    target.weekday = local.tm_wday;
    target.hour = local.tm_hour;
    target.minute = local.tm_min;
    target.second = local.tm_sec;
    DVRIP_TRACE("***********************sysOffsetTime.year:%d %d %d %d %d %d \n", target.year, target.month, target.day,
                target.hour, target.minute, target.second);
    return m_record->seekTime(target) ? 0 : -1;
}

int CDyOperation::DyPlayStop(const std::string& request)
{
    if (m_creatingCode == dyPlayCompress)
        return m_compress && m_compress->stop() ? 0 : -1;
    const int channel = IntValue("channel", request) - 1;
    DVRIP_TRACE("%s:channel:%d\n", __func__, channel);
    if (!m_record)
        return -1;
    return m_record->StopHDiskReader(channel) ? 0 : -1;
}

int CDyOperation::DyPlayCtlSpeed(const std::string& request)
{
    if (m_creatingCode == dyPlayCompress)
        return DyPlayCtlSpeedCompress(request);
    if (!m_record)
        return -1;
    m_dychannel = IntValue("channel", request) - 1;
    const int speed = IntValue("speed", request);
    const int speedMode = IntValue("speedMode", request);
    const int position = IntValue("position", request);
    DVRIP_TRACE("DyPlayCtlSpeed Parameter:(%s) : m_dychannel=%d, speed=%d, speedMode=%d, position=%d\n",
                request.c_str(), m_dychannel, speed, speedMode, position);
    // A divisor of 0 has no speed.
    if (speedMode == 1 && speed == 0) {
        DVRIP_WARN("%s:%d, speed 0 cannot divide\n", __FILE__, __LINE__);
        return -1;
    }
    if (m_record->setPosition(m_dychannel, position, speedMode, speed))
        return 0;
    DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
    return -1;
}

int CDyOperation::DySetReaderValue(const std::string& request)
{
    if (!m_record)
        return -1;
    m_record->setSpeed(static_cast<float>(std::strtod(request.c_str(), nullptr)));
    return 0;
}

int CDyOperation::DyPlayPauseCompress(const std::string& request)
{
    if (!m_compress)
        return -1;
    m_dychannel = IntValue("channel", request) - 1;
    // The helper's source offers no pause or resume on this device.
    DVRIP_WARN("%s:%d, pause %d of a compressed playback is not supported\n", __FILE__, __LINE__,
               IntValue("Pause", request));
    return -1;
}

int CDyOperation::DyControlPlayCompress(const std::string& request)
{
    if (!m_compress)
        return -1;
    m_dychannel = IntValue("channel", request) - 1;
    const int offsetType = IntValue("OffsetType", request);
    const int length = IntValue("Length", request);
    DVRIP_TRACE("CDyOperation::DyControlPlayCompress() m_dychannel = %d,offsettype=%d, length=%d\n", m_dychannel,
                offsetType, length);
    if (offsetType != 1) {
        DVRIP_TRACE("CDyOperation::DyControlPlayCompress() error offsettype = %d!!\n", offsetType);
        return -1;
    }
    if (length == -1)
        DVRIP_TRACE("-----ERROR,there has neither offset Len nor offset time!!!!!\n");
    // The helper's source offers no seek on this device.
    return -1;
}

int CDyOperation::DyPlayCtlSpeedCompress(const std::string& request)
{
    if (!m_compress)
        return -1;
    m_dychannel = IntValue("channel", request) - 1;
    DVRIP_TRACE("CDyOperation::DyPlayCtlSpeedCompress():speed = %d, speedMode = %d, position = %d\n",
                IntValue("speed", request), IntValue("speedMode", request), IntValue("position", request));
    return -1;
}

int CDyOperation::DyPlayBackCompress(const std::string& request, std::string* fault)
{
    const int channel = getCompressPlayChannel();
    if (channel == -1) {
        DVRIP_ERROR("CDyOperation::DyPlayBackCompress error multiPreviewChannel :%d\n", channel);
        return -1;
    }
    m_dychannel = 0;
    const std::string startText = GetValue("StartTime", request);
    const std::string endText = GetValue("EndTime", request);
    const std::string subChannels = GetValue("SubChannels", request);
    const std::string resolution = GetValue("Resolution", request);
    if (endText == "-1" || startText == "-1" || subChannels == "-1") {
        DVRIP_TRACE("CDyOperation::DyPlayBackCompress() para error!!\n");
        return -1;
    }
    if (!m_compress) {
        conn* main = mainConnection();
        if (main == nullptr) {
            DVRIP_TRACE("DyPlayBackCompress::DyPlayBackCompress() getConnBySession failed , session = %d\n", m_session);
            return -1;
        }
        Json::Value object;
        object["Channel"] = channel;
        object["StartTime"] = startText;
        object["EndTime"] = endText;
        int code = 3;
        getResolutionCode(resolution, &code);
        std::vector<int> channels;
        parseSubChannels(subChannels, &channels);
        m_compress = CPlaybackCompressHelper::create(main, m_sock, code, channels, object);
    }
    if (m_compress && m_compress->start())
        return 0;
    DVRIP_TRACE("DyPlayBackCompress::DyPlayBackCompress() Start error!!\n");
    if (const char* word = lastCompositeErrorName()) {
        if (fault != nullptr)
            *fault = word;
    }
    return -1;
}

int CDyOperation::DyPlayBackCompressControl(const std::string& request)
{
    const std::string method = GetValue("Method", request);
    const std::string subChannels = GetValue("SubChannels", request);
    if (method == "-1" || subChannels == "-1") {
        DVRIP_TRACE("DyPlayBackCompressControl() para error!!\n");
        return -1;
    }
    if (method == "GetParameterNames")
        return 0;
    if (!m_compress || !m_compress->isStarted()) {
        DVRIP_TRACE("DyPlayBackCompressControl() error is not started\n");
        return -1;
    }
    DVRIP_TRACE("DyPlayBackCompressControl method = %s,sub_channels = %s!!\n", method.c_str(), subChannels.c_str());
    Component::TComPtr<Media::IVideoComposite> composite = Component::getLocalInstance<Media::IVideoComposite>();
    if (!composite)
        return -1;
    std::vector<int> channels;
    parseSubChannels(subChannels, &channels);
    if (channels.size() > kMaxPlaybackChannels)
        channels.resize(kMaxPlaybackChannels);
    int result = -1;
    if (composite->setPlaybackChannels(channels.data(), static_cast<int>(channels.size()), &result))
        return 0;
    DVRIP_TRACE("DyPlayBackCompress::DyPlayBackCompressControl() setPlaybackChannels error!!\n");
    return -1;
}

void CDyOperation::keepAliveRecord()
{
    if (m_creatingCode == dyPlayCompress) {
        if (m_compress)
            m_compress->playKeepAlive();
    } else if (m_record) {
        m_record->sendKeepAlive();
    }
}

}  // namespace DVRIP
}  // namespace Zolva
