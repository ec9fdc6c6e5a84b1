#include "mediaparser/streamanalzyer/FrameHelper.h"

namespace Zolva {
namespace StreamParser {

CFrameHelper::CFrameHelper() = default;

SP_FRAME_INFO* CFrameHelper::fillFrameInfo(SP_FRAME_INFO* info)
{
    if (!info)
        return info;
    if (info->frametype == 1 && info->framesubtype == 0) {
        if (info->rate <= 0)
            info->rate = 25;
        m_keyFrameInfo = *info;
        return info;
    }
    info->encodetype = m_keyFrameInfo.encodetype;
    info->deinterlace = m_keyFrameInfo.deinterlace;
    info->width = m_keyFrameInfo.width;
    info->height = m_keyFrameInfo.height;
    info->mediaflag = m_keyFrameInfo.mediaflag;
    info->rate = m_keyFrameInfo.rate;
    return info;
}

} // namespace StreamParser
} // namespace Zolva
