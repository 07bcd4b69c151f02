// The About box: the logo and a few lines about the program.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

class TForm_About : public QDialog
{
    Q_OBJECT
public:
    explicit TForm_About(QWidget *parent = nullptr);

    QLabel *Image_Logo;
    QPlainTextEdit *Memo1;

protected:
    void showEvent(QShowEvent *event) override;
};
