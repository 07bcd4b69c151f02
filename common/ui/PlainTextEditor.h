// The window's plain-text editors and panes: a QPlainTextEdit that refuses a paste without text.
#pragma once

#include <QPlainTextEdit>

// On X11, while no program owns the clipboard (right after login, or on a bare X server), a
// paste hands the editor a payload with no formats at all, and Qt 6.4's text control crashes
// inserting it. Every paste (Ctrl+V, Shift+Insert, the context menu's Paste, the middle
// button's selection paste, a drop) comes through insertFromMimeData, so the payload is
// checked there; the key itself still reaches the editor and whoever watches its keys.
class PlainTextEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit PlainTextEditor(QWidget *parent = nullptr);

    // Whether source holds text this editor can take.
    static bool holdsText(const QMimeData *source);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};
