#pragma once
// The windows keep their controls private; tests find them by the object
// names that the windows give them, which are the members' names.

#include <QObject>
#include <QString>
#include <QtGlobal>

// The control of class T named `name` inside `window`. A control that is not
// there ends the test program with a message that names it, before any
// check could use it.
template <typename T>
T* Control(const QObject& window, const char* name)
{
    T* control = window.findChild<T*>(QLatin1String(name));
    if (control == nullptr)
        qFatal("%s (%s) holds no %s named %s", qPrintable(window.objectName()), window.metaObject()->className(),
               T::staticMetaObject.className(), name);
    return control;
}
