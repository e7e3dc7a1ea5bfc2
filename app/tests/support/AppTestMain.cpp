/*
 * Prepares a test program's start like the program's own, with OpenGL contexts shared, which Qt
 * requires before any application object exists.
 */
#include "AppTestMain.h"

#include "StartUp.h"

void PrepareAppTestProgram()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    PrepareProgramStart();
}
