#include "app/gui/TaskRecord.h"

namespace Zolva {
namespace Gui {

namespace {

// Length of the UTF-8 sequence that starts with `lead`, checked against the
// continuation bytes that follow; 1 for a stray or broken byte.
size_t sequenceLength(const std::string& s, size_t at)
{
    const auto lead = static_cast<unsigned char>(s[at]);
    size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else if (lead >= 0xE0)
        length = lead <= 0xEF ? 3 : 1;
    else if (lead >= 0xC2)
        length = 2;
    if (length == 1 || at + length > s.size())
        return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(s[at + i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

// Truncation toward zero in 64 bits: the products of large boxes and 8192
// stay exact.
int32_t scaled(int64_t value, int64_t numerator, int64_t denominator)
{
    return denominator == 0 ? 0 : static_cast<int32_t>(value * numerator / denominator);
}

} // namespace

std::string leadingCharacters(const std::string& utf8, int count)
{
    size_t at = 0;
    for (int n = 0; n < count && at < utf8.size(); ++n)
        at += sequenceLength(utf8, at);
    return utf8.substr(0, at);
}

std::string titleFromWindowTaskName(const std::string& name)
{
    const size_t hash = name.find('#');
    return leadingCharacters(hash == std::string::npos ? name : name.substr(hash + 1), kTitleLength);
}

std::string titleFromSavedWindowText(const std::string& text)
{
    return leadingCharacters(text, kTitleLength);
}

std::string screenTaskTitle(int screen)
{
    return "Screen " + std::to_string(screen);
}

std::array<int32_t, 4> boxToRect(const QRect& box, const QSize& preview)
{
    const int64_t pw = preview.width(), ph = preview.height();
    return {scaled(box.left(), kRectUnits, pw), scaled(box.top(), kRectUnits, ph),
            scaled(box.right(), kRectUnits, pw), scaled(box.bottom(), kRectUnits, ph)};
}

QRect rectToBox(const std::array<int32_t, 4>& rect, const QSize& preview)
{
    const int64_t pw = preview.width(), ph = preview.height();
    return QRect(QPoint(scaled(pw, rect[0], kRectUnits), scaled(ph, rect[1], kRectUnits)),
                 QPoint(scaled(pw, rect[2], kRectUnits), scaled(ph, rect[3], kRectUnits)));
}

QRect scaleBox(const QRect& box, const QSize& oldSize, const QSize& newSize)
{
    if (oldSize.width() < 1 || oldSize.height() < 1)
        return box;
    const int64_t ow = oldSize.width(), oh = oldSize.height();
    const int64_t nw = newSize.width(), nh = newSize.height();
    return QRect(QPoint(scaled(box.left(), nw, ow), scaled(box.top(), nh, oh)),
                 QPoint(scaled(box.right(), nw, ow), scaled(box.bottom(), nh, oh)));
}

} // namespace Gui
} // namespace Zolva
