// Pieces of a capture-task record ("DevVideoIn" element) that the main
// window derives or converts: the channel title written to "VideoIn" and
// the capture region "Rect" in 1/8192 units of the source.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QRect>
#include <QSize>
#include <QString>

namespace Zolva {
namespace Gui {

// Titles are at most this many characters.
inline constexpr int kTitleLength = 12;

// The UTF-8 text cut to its first `count` characters (code points); a cut
// never falls inside a character. Invalid bytes count as one character each.
std::string leadingCharacters(const std::string& utf8, int count);

// The title a restored window task gets from its stored name: the part
// after the first "#" (the whole name without one), cut to 12 characters.
std::string titleFromWindowTaskName(const std::string& name);

// The title written when a window task is saved: the whole list text
// (owner, "#" and title) cut to 12 characters.
std::string titleFromSavedWindowText(const std::string& text);

// The title of a screen task: "Screen <n>".
std::string screenTaskTitle(int screen);

// Units of "Rect": the source's width and height are 8192.
inline constexpr int32_t kRectUnits = 8192;

// The region box (columns box.left()..box.right(), rows
// box.top()..box.bottom() of the preview) as "Rect" values over a preview of
// the given size; each value truncates toward zero.
std::array<int32_t, 4> boxToRect(const QRect& box, const QSize& preview);

// "Rect" values back to the box that covers columns L..R and rows T..B of
// the preview; each edge truncates toward zero.
QRect rectToBox(const std::array<int32_t, 4>& rect, const QSize& preview);

// Keeps the box where it was when the preview changes size: every edge is
// scaled by new / old (integer division). Old sizes below 1 leave it as is.
QRect scaleBox(const QRect& box, const QSize& oldSize, const QSize& newSize);

} // namespace Gui
} // namespace Zolva
