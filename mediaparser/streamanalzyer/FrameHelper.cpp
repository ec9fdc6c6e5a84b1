#include "mediaparser/streamanalzyer/FrameHelper.h"

namespace Zolva {
namespace StreamParser {

CFrameHelper::CFrameHelper() = default;

SP_FRAME_INFO* CFrameHelper::fillFrameInfo(SP_FRAME_INFO* info, bool defaultRate)
{
    if (!info)
        return info;
    if (info->frametype == 1 && info->framesubtype == 0) {
        if (defaultRate && info->rate <= 0)
            info->rate = 25;
        rememberKeyFrame(*info);
        return info;
    }
    takeKeyFrameFields(info);
    return info;
}

void CFrameHelper::takeKeyFrameFields(SP_FRAME_INFO* info) const
{
    info->encodetype = m_keyFrameInfo.encodetype;
    info->deinterlace = m_keyFrameInfo.deinterlace;
    info->width = m_keyFrameInfo.width;
    info->height = m_keyFrameInfo.height;
    info->mediaflag = m_keyFrameInfo.mediaflag;
    info->rate = m_keyFrameInfo.rate;
}

} // namespace StreamParser
} // namespace Zolva
