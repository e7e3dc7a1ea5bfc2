#pragma once
// The main of every picture test program: a GUI application object (no
// window is made) with the codecs prepared as at the program's start.

#include <QGuiApplication>
#include <QTest>

#include "PictureFiles.h"

template <typename TestClass>
int RunPictureTests(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    InitImageCodecs();
    TestClass tests;
    return QTest::qExec(&tests, argc, argv);
}

#define QM_PICTURES_TEST_MAIN(TestClass)               \
    int main(int argc, char** argv)                    \
    {                                                  \
        return RunPictureTests<TestClass>(argc, argv); \
    }
