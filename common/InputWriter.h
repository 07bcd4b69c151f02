// The Input editor as the other tabs write into it: the Ping view's ">> Input  " and the
// generator's ">> Input  " replace its text through this, never through the editor itself.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Window thread only. The Input tab implements it over its editor.
class InputWriter : public QObject
{
    Q_OBJECT
public:
    using Append = std::function<void(const QString &line)>;

    using QObject::QObject;

    // Replaces the whole text by the lines that write hands to its Append, as one change the
    // user can undo; write may serve the window between lines. The old text goes in slices
    // with the window served between them; the text takes no keys and is drawn once, at the
    // end.
    virtual void replaceWhole(const std::function<void(const Append &)> &write) = 0;

    // Line by line, each line shown as it comes: beginLines empties the text and closes it to
    // the user's keys, endLines opens it again.
    virtual void beginLines() = 0;
    virtual void appendLine(const QString &line) = 0;
    virtual void endLines() = 0;
};
