// A leak of the program's own, for the address-sanitizer build's check that
// LeakSanitizer, with the suppressions and options of the app tests, still
// reports one: under the program's start and application object, an event
// handler makes LEAKED_BYTES bytes and loses them.

#include "StartUp.h"

#include <QTimer>

namespace {

// Written through a volatile pointer, so that the allocation is kept.
char* volatile lost = nullptr;

}  // namespace

int main(int argc, char** argv)
{
    PrepareProgramStart();
    TQuillmarrowApplication application(argc, argv);
    QTimer::singleShot(0, &application, [] {
        lost = new char[LEAKED_BYTES];
        lost = nullptr;
    });
    // Events handled after the leak take the stack where its address was.
    QTimer::singleShot(50, &application, &QCoreApplication::quit);
    return application.exec();
}
