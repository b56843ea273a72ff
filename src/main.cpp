#include "app/QuillfenMain.h"

// Hands the command line straight to QuillfenMain::main and returns its exit code.
int main(int argc, char** argv)
{
    return QuillfenMain::main(argc, argv);
}
