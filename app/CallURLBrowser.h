#pragma once
#include <QString>

// Opens a web address in the default browser.
class CallBrowser {
public:
    // Starts xdg-open with sCommand as its one argument, without a shell, and
    // returns at once: an opener that runs the browser in the foreground
    // must not hold the window up. Only web addresses (IsWebAddress) are
    // opened; anything else is ignored. Failures go unnoticed.
    static void Open(const QString& sCommand);
};
