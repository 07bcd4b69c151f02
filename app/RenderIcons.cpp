// Draws the program's icon for the desktop's icon theme at the sizes given, from the same
// picture the window shows, so that the installed icons never drift from it.
//
//   vexmar_render_icons <folder> <icon name> <size>...
//
// writes <folder>/<size>x<size>/apps/<icon name>.png for each size.
#include "common/ui/Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <folder> <icon name> <size>...\n", argv[0]);
        return 2;
    }
    // A build machine has no display; drawing needs none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = QByteArray(argv[i]).toInt();
        const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (size <= 0 || !QDir().mkpath(apps) ||
            !Pictures::rowImage(Pictures::Good, size)
                 .save(apps + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "cannot write the icon of size %s into %s\n", argv[i], argv[1]);
            return 1;
        }
    }
    return 0;
}
