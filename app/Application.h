#pragma once
// The application object. An error that escapes an event handler would
// otherwise end the process; here it is reported to the user in an error box
// with its message, and the program carries on.

#include <QApplication>
#include <QStringList>

class TQuillmarrowApplication : public QApplication {
    Q_OBJECT
public:
    // Qt is given the program's name alone: it would take an argument of the
    // user's such as "-style=x.png" or "-reverse" as one of its own options
    // and remove it. The user's arguments are kept for the program instead.
    TQuillmarrowApplication(int argc, char** argv);

    // The command line after the program's name, exactly as given.
    const QStringList& UserArguments() const { return userArguments_; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QStringList userArguments_;
};
