// The words for a Ping row's picture.
#include "iplist/RowPictureText.h"

// The state is tested first, so a held row reads as pinged whatever its picture; images outside 0
// to 2 mean comment.
QString hostRowPictureText(int image, int stateImage)
{
    if (stateImage == 3)
        return QStringLiteral("being pinged");
    switch (image) {
    case 0:
        return QStringLiteral("not visited");
    case 1:
        return QStringLiteral("bad");
    case 2:
        return QStringLiteral("good");
    default:
        return QStringLiteral("comment");
    }
}
