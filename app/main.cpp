#include "Application.h"
#include "OptionValues.h"
#include "StartUp.h"

int main(int argc, char** argv)
{
    PrepareProgramStart();
    TQuillmarrowApplication application(argc, argv);
    CommandLineArguments = application.arguments().mid(1);
    CreateStartupWindows();
    const int exitCode = application.exec();
    DestroyWindows();
    return exitCode;
}
