// How list files are named.
#include "documents/DocumentNames.h"

#include <QDir>
#include <QFileInfo>

namespace DocumentNames {

QString captionPrefix()
{
    return QStringLiteral("OSTRAN Vexmar  v0.97  -  ");
}

QString exampleFileName()
{
    return QStringLiteral("Example.IP");
}

QString noNameFileName()
{
    return QStringLiteral("noname.IP");
}

QString upperAscii(QStringView text)
{
    QString upper = text.toString();
    for (QChar &c : upper) {
        // One character is replaced by one, which captionFor needs: it finds the folder in folded
        // text but cuts the original by the folder's length.
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return upper;
}

bool sameFileName(QStringView a, QStringView b)
{
    return upperAscii(a) == upperAscii(b);
}

QString captionFor(QStringView appDir, const QString &fileName)
{
    // With the folder "/opt/v/", "/opt/v/a.IP" is shown as "a.IP". An empty folder matches every
    // name and cuts nothing.
    if (upperAscii(fileName).startsWith(upperAscii(appDir)))
        return captionPrefix() + fileName.sliced(appDir.size());
    return captionPrefix() + fileName;
}

QString reservedExamplePath(const QString &appDir)
{
    // Joined without a separator, so appDir must end with one.
    return appDir + exampleFileName();
}

bool isReservedExample(QStringView appDir, QStringView fileName)
{
    return sameFileName(fileName, QString(appDir.toString() + exampleFileName()));
}

QString dialogStartPath(const QString &fileName, const QString &examplePath, const QString &home)
{
    const QFileInfo file(fileName);
    // A relative name is turned away first, since its folder would be looked up from the current
    // directory.
    if (file.isAbsolute() && !sameFileName(fileName, examplePath) && file.dir().exists())
        return fileName;
    return QDir(home).filePath(file.fileName());
}

} // namespace DocumentNames
