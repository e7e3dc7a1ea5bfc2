#pragma once
// The application object. An error that escapes an event handler would
// otherwise end the process; here it is reported to the user in an error box
// with its message, and the program carries on.

#include <QApplication>
#include <QStringList>
#include <exception>
#include <functional>
#include <utility>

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

    // Shows the error box for `error`: its message for a standard exception,
    // a general text otherwise. `later` waits for the next pass of the event
    // loop, for errors raised while painting.
    static void ReportError(std::exception_ptr error, bool later = false);

private:
    QStringList userArguments_;
};

// Wraps a handler without arguments for a signal connection so that its errors are reported
// right where it was called. Qt's own code is built without exception
// support: an error that unwinds through it (a mouse click's delivery, say)
// skips its clean-up, so command handlers catch at their own edge.
template <typename Handler>
auto ReportingErrors(Handler handler)
{
    return [handler = std::move(handler)]() {
        try {
            std::invoke(handler);
        } catch (...) {
            TQuillmarrowApplication::ReportError(std::current_exception());
        }
    };
}
