#include "app/QuillfenMain.h"
#include <QApplication>

int QuillfenMain::main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return app.exec();
}
