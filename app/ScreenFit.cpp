// Fitting a window place onto a screen.
#include "app/ScreenFit.h"

#include <algorithm>

namespace {

// Picks the screen that overlaps the framed window most, then clamps each axis separately inside
// that screen less the frame. Areas are 64-bit because the product of two int sides can overflow,
// and an empty overlap counts as 0.
qint64 area(const QRect &rect)
{
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

// One axis: the window's start and length within the room's, the room already less the frame.
void fitAxis(int &start, int &length, int roomStart, int roomLength, int minimum)
{
    length = std::max(std::min(length, roomLength), minimum);
    start = std::min(start, roomStart + roomLength - length);
    // The near edge is settled last, so it wins when the minimum exceeds the room: start 50,
    // minimum 200 and a room of 0 to 100 give start -100, then 0.
    start = std::max(start, roomStart);
}

} // namespace

QRect fitToScreens(const QRect &window, const QList<QRect> &screens, const QMargins &frame,
                   const QSize &minimum)
{
    if (screens.isEmpty())
        return window;
    const QRect outer = window.marginsAdded(frame);
    const auto most = std::max_element(
        screens.cbegin(), screens.cend(),
        [&outer](const QRect &a, const QRect &b) { return area(a & outer) < area(b & outer); });
    const QRect screen = area(*most & outer) > 0 ? *most : screens.first();
    const QRect room = screen.marginsRemoved(frame);

    int left = window.left(), width = window.width();
    int top = window.top(), height = window.height();
    fitAxis(left, width, room.left(), room.width(), minimum.width());
    fitAxis(top, height, room.top(), room.height(), minimum.height());
    return QRect(left, top, width, height);
}
