// The words for a Ping row's picture, for those who cannot see it (a screen reader reads them).
#pragma once

#include <QString>

// image is the row's picture (-1 none: a comment; 0 not visited since the list was shown;
// 1 bad; 2 good) and stateImage its state picture (3 while a worker holds the entry, else
// -1), as the Ping view draws them: the state picture in place of the row's own.
QString hostRowPictureText(int image, int stateImage);
