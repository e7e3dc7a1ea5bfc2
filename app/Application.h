#pragma once
// The application object. It creates the program's windows and owns them
// until it goes, and closes the popups of every dialog that closes. An error
// that escapes an event handler would otherwise end the process; here it is
// reported to the user in an error box with its message, and the program
// carries on.

#include <QApplication>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;

class TQuillmarrowApplication : public QApplication {
    Q_OBJECT
public:
    // Qt is given the program's name alone: it would take an argument of the
    // user's such as "-style=x.png" or "-reverse" as one of its own options
    // and remove it. The user's arguments are kept for the program instead.
    TQuillmarrowApplication(int argc, char** argv);
    // Destroys the windows first.
    ~TQuillmarrowApplication() override;

    // The command line after the program's name, exactly as given: each
    // argument held as FileNameBytes.h holds a file's name, with its bytes.
    const QStringList& UserArguments() const { return userArguments_; }

    // Creates the six windows in their fixed order (main window, encoding
    // dialog, decoding dialog, news window, about box, test form), each
    // reachable through its reference before its creation handler runs, then
    // shows the main window with the about box active over it. Closing the
    // main window ends the event loop, whatever other window is still open.
    void CreateWindows();
    // Destroys the windows it created, the last created first.
    void DestroyWindows();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QStringList userArguments_;
    std::vector<std::unique_ptr<QWidget>> windows_;
};
