// A whole-number spin field.
#include "common/ui/RxSpinEdit.h"

#include <QLineEdit>
#include <cmath>

// Lets a number outside the range stand while it is typed and reports each new text once through
// changed(). Typing and program changes reach noteText by different signals, and m_lastText
// filters out the repeats. validate decides what may stand, intValue reads it without clamping,
// and fixup, called from focusOutEvent, brings it into the range.
RxSpinEdit::RxSpinEdit(QWidget *parent) : QSpinBox(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(true);
    // Typing reaches the editor's signal; a value set by the program is written into the
    // editor with its signals blocked and reaches only the spin box's own.
    connect(lineEdit(), &QLineEdit::textChanged, this, &RxSpinEdit::noteText);
    connect(this, &QSpinBox::textChanged, this, &RxSpinEdit::noteText);
    m_lastText = lineEdit()->text();
}

void RxSpinEdit::noteText()
{
    const QString text = lineEdit()->text();
    if (text == m_lastText)
        return;
    // Stored before the signal goes out, so that a slot which sets the value again is compared
    // with the new text.
    m_lastText = text;
    Q_EMIT changed();
}

void RxSpinEdit::setMaxLength(int characters)
{
    lineEdit()->setMaxLength(characters);
}

int RxSpinEdit::intValue() const
{
    bool ok = false;
    const QString text = cleanText().trimmed();
    const double number = text.toDouble(&ok);
    // The limit lies below the largest int, 2147483647, so the cast cannot overflow.
    if (!ok || !std::isfinite(number) || std::fabs(number) > 2.0e9)
        return minimum();
    return static_cast<int>(std::lround(number));
}

QValidator::State RxSpinEdit::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    const QString text = input.trimmed();
    // The beginnings of a number must count as unfinished, or the user could not clear the field
    // or type a sign first.
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
        return QValidator::Intermediate;
    bool ok = false;
    const long long number = text.toLongLong(&ok);
    if (!ok)
        return QValidator::Invalid;
    // Out of range stays typed until the field loses the focus.
    return (number >= minimum() && number <= maximum()) ? QValidator::Acceptable
                                                        : QValidator::Intermediate;
}

void RxSpinEdit::fixup(QString &input) const
{
    bool ok = false;
    const long long number = input.trimmed().toLongLong(&ok);
    // With a range of 1 to 100, "-" becomes "1" here, while "250" parses and is cut to "100"
    // below.
    if (!ok) {
        input = QString::number(minimum());
        return;
    }
    if (minimum() == maximum())
        return;
    input = QString::number(
        qBound(static_cast<long long>(minimum()), number, static_cast<long long>(maximum())));
}

void RxSpinEdit::focusOutEvent(QFocusEvent *event)
{
    QString text = lineEdit()->text();
    int pos = 0;
    if (validate(text, pos) != QValidator::Acceptable && minimum() != maximum()) {
        // Done before the base class sees the focus loss, so that it finds a settled value.
        fixup(text);
        setValue(text.toInt());
    }
    QSpinBox::focusOutEvent(event);
}
