// The program's pictures, drawn by the program: toolbar, tab and menu images, row images,
// the About logo.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace Pictures {
// The 19 images of the toolbar, tabs and context menu (16 x 16): the desktop theme's icon
// where the theme has one, else our own.
QList<QIcon> menuImages();
// Our own drawing of menu image index, used where the theme has none.
QPixmap menuFallback(int index);

enum RowImage { NotVisited, Bad, Good, BeingPinged, NameFound };
// The row images: five of 16 x 16 (rows of the Ping and trace views), and the first four
// of them at 32 x 32 for the big-icon view.
QList<QIcon> smallRowImages();
QList<QIcon> bigRowImages();
QPixmap rowImage(int index, int size);

// The About box's logo, 324 x 310.
QPixmap logo();
} // namespace Pictures
