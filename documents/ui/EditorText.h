// The Input editor's text as whole lines, for the list commands and for the tabs that write
// a list into it.
#pragma once

#include "common/InputWriter.h"
#include "documents/InputText.h"

#include <QPointer>

class QPlainTextEdit;

class EditorText : public InputWriter, public InputText
{
    Q_OBJECT
public:
    // Some 10 ms of work each on these machines.
    static constexpr int LinesPerSlice = 4096;

    explicit EditorText(QPlainTextEdit *editor, QObject *parent = nullptr);

    // Each line as the editor holds it: no-break spaces and other characters that the
    // editor's plain-text export would change stay as they are.
    QStringList lines() const override;
    void setLines(const QStringList &lines) override;
    // In slices of LinesPerSlice lines, the window served between them; the editor is
    // read-only and not drawn meanwhile, and keeps no undo history of the old text, as after
    // setLines.
    void loadLines(const QStringList &lines) override;
    void clear() override;

    void replaceWhole(const std::function<void(const Append &)> &write) override;
    void beginLines() override;
    void appendLine(const QString &line) override;
    void endLines() override;

private:
    QPointer<QPlainTextEdit> m_editor;
    bool m_wasReadOnly = false;
};
