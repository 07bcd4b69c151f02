// The Input editor's text as whole lines, for the list commands.
#pragma once

#include "documents/InputText.h"

#include <QPointer>

class QPlainTextEdit;

class EditorText : public InputText
{
public:
    explicit EditorText(QPlainTextEdit *editor);

    // Each line as the editor holds it: no-break spaces and other characters that the
    // editor's plain-text export would change stay as they are.
    QStringList lines() const override;
    void setLines(const QStringList &lines) override;
    void clear() override;

private:
    QPointer<QPlainTextEdit> m_editor;
};
