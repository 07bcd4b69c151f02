// An editable drop-down list: pastes only text, and is named after its label for screen readers.
#pragma once

#include <QComboBox>
#include <QLineEdit>

// Its editor takes a paste only when the clipboard offers text: Qt's own line editor copes with
// an empty clipboard today, but its neighbours, the plain-text editors, did not (see
// PlainTextEditor), and a paste of nothing has nothing to do anyway.
class PasteGuardedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PasteGuardedLineEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// On Linux, Qt names a combo box by its current text for the accessibility bus; a screen
// reader would then read "localhost" for the Destination field. This one is named by its
// accessible name or, without one, by its label (the QLabel whose buddy it is); its text is
// its value.
class EditableCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit EditableCombo(QWidget *parent = nullptr);
};
