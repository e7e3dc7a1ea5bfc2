#pragma once
// The application object. An exception that escapes an event handler would
// otherwise end the process; here it is reported to the user in an error box
// with its message, and the program carries on.

#include <QApplication>

class TQuillmarrowApplication : public QApplication {
    Q_OBJECT
public:
    TQuillmarrowApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error box for an exception that reached the application.
    static void ReportError(const QString& message);
};
