// Program entry.
#include "app/TForm_Main.h"
#include "common/HandOver.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    HandOverHub::install();
    TForm_Main Form_Main;
    Form_Main.show();
    return app.exec();
}
