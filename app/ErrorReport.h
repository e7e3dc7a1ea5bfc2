#pragma once
// How an error reaches the user: its text, the error box that shows it, and
// the wrapper that catches a command handler's errors at its own edge.

#include <QString>
#include <exception>
#include <functional>
#include <utility>

// The message of a standard exception (UTF-8, as every message of the
// program and its libraries is written), `otherwise` for anything else.
QString ErrorText(const std::exception_ptr& error, const QString& otherwise);

// Shows the error box for `error`: its message for a standard exception,
// a general text otherwise. `later` waits for the next pass of the event
// loop, for errors raised while painting.
void ReportError(const std::exception_ptr& error, bool later = false);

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
            ReportError(std::current_exception());
        }
    };
}
