#include "StartUp.h"

#include "DisplayCheck.h"
#include "PictureFiles.h"
#include "OptionValues.h"
#include "WebEngineSandbox.h"

#include <QCoreApplication>
#include <cstdio>

void PrepareProgramStart()
{
    // The environment is changed before any thread could read it.
    PrepareWebEngineSandbox();
    // The news window's web engine shares graphics contexts with the
    // program's windows; it must be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    MainUnitInitialization();
    InitImageCodecs();
}

std::unique_ptr<TQuillmarrowApplication> StartApplication(int argc, char** argv)
{
    const TDisplayCheck display;
    if (!display.Problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(display.Problem()));
        return nullptr;
    }
    PrepareProgramStart();
    // Made while the check still holds its connection to the display.
    auto application = std::make_unique<TQuillmarrowApplication>(argc, argv);
    CommandLineArguments = application->UserArguments();
    return application;
}
