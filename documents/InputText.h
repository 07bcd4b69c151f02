// The text of the Input editor as the list commands see it: whole lines in, whole lines out.
#pragma once

#include <QStringList>

// The widget binding implements it over the editor; a front end without widgets may keep the
// lines itself. Every change made through it raises the editor's change event, as a change
// typed by the user does.
class InputText
{
public:
    virtual ~InputText() = default;

    // One entry per line of the text; an empty text has no lines.
    virtual QStringList lines() const = 0;
    // Replaces the whole text, one line per entry.
    virtual void setLines(const QStringList &lines) = 0;
    // Replaces the whole text as setLines does; a long text may go in parts with the window
    // served between them, the text closed to the user's edits until it is whole.
    virtual void loadLines(const QStringList &lines) { setLines(lines); }
    virtual void clear() = 0;
};
