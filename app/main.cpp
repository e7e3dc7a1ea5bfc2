/*
 * Starts the program; without an application it fails, otherwise it creates the windows and runs
 * the event loop.
 */
#include <cstdlib>

#include "StartUp.h"

int main(int argc, char** argv)
{
    const std::unique_ptr<TQuillmarrowApplication> application = StartApplication(argc, argv);
    if (!application)
        return EXIT_FAILURE;
    application->CreateWindows();
    return application->exec();
}
