// The main window: builds the layout and wires each tab's controller to the engine.
#pragma once

#include <QMainWindow>

class TForm_Main : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm_Main(QWidget *parent = nullptr);
    ~TForm_Main() override;
};
