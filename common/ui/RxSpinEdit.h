// A whole-number spin field: step arrows, a range, a most number of typed characters, and a
// change notice on every change of its text.
#pragma once

#include <QLineEdit>
#include <QSpinBox>

class RxSpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    explicit RxSpinEdit(QWidget *parent = nullptr);

    // The typed text read as a whole number, even while it lies outside the range (the
    // field brings it into the range when it loses the focus); the minimum while the text
    // does not parse.
    int intValue() const;
    void setMaxLength(int characters);
    // The field's text editor, where the user types.
    QLineEdit *editor() const { return lineEdit(); }

Q_SIGNALS:
    // Emitted whenever the text changes, typed or set by the program.
    void changed();

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void noteText();

    QString m_lastText;
};
