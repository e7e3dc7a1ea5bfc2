#pragma once
// The main of every app test program: its tests run under the program's own
// start and application object (so that an error that escapes an event
// handler is reported as in the program), with the update download pointed
// at a quiet list and a watchdog that fails a test whose modal window stays
// open.

#include "Application.h"
#include "ModalWatchdog.h"
#include "QuietUpdateList.h"
#include "StartUp.h"

#include <QTest>

// The application object that the tests run under.
inline TQuillmarrowApplication& TestApplication()
{
    return *static_cast<TQuillmarrowApplication*>(QCoreApplication::instance());
}

// Runs the tests of `TestClass`, made once all of the above is in place;
// QM_APP_TEST_MAIN(TestClass) makes that a program's main.
template <typename TestClass>
int RunAppTests(int argc, char** argv)
{
    PrepareProgramStart();
    TQuillmarrowApplication application(argc, argv);
    ModalWatchdog watchdog;
    QuietUpdateList updateList;
    TestClass tests;
    return QTest::qExec(&tests, argc, argv);
}

#define QM_APP_TEST_MAIN(TestClass)                \
    int main(int argc, char** argv)                \
    {                                              \
        return RunAppTests<TestClass>(argc, argv); \
    }
