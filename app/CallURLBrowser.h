#pragma once
#include <QString>

// Opens a web address in the default browser.
class CallBrowser {
public:
    // Runs xdg-open with sCommand as its one argument, without a shell, and
    // returns when it has finished. Only http and https addresses are opened;
    // anything else is ignored. Failures go unnoticed.
    static void Open(const QString& sCommand);
};
