// Fitting a remembered window place onto the screens the window opens on.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

// The window's area (without its frame) moved, and made smaller where it must, so that the
// window with its frame lies whole on one screen: the screen that holds most of it, or the
// first screen when it lies on none. A place saved on a larger screen, or under a smaller
// scale factor, would otherwise put the window's bottom or its title bar where nobody can
// reach them. The size never goes below minimum, where the screen is smaller than that.
// screens are the screens' available areas, the primary one first.
QRect fitToScreens(const QRect &window, const QList<QRect> &screens, const QMargins &frame,
                   const QSize &minimum);
