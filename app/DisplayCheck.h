#pragma once
// Whether the program's windows have somewhere to go, asked before the
// application object exists: without a display Qt would abort the process.

#include <QString>

struct xcb_connection_t;

class TDisplayCheck {
public:
    // Connects to the X display unless QT_QPA_PLATFORM names the platform
    // (the user's choice, for Qt to honour).
    TDisplayCheck();
    // The connection is held until the check goes, which should be after
    // the application object has connected: an X server that loses its last
    // client resets (Xvfb does), and Qt would find it unreachable meanwhile.
    ~TDisplayCheck();
    TDisplayCheck(const TDisplayCheck&) = delete;
    TDisplayCheck& operator=(const TDisplayCheck&) = delete;

    // Empty when a display can be reached or the platform is named.
    // Otherwise the one line that tells the user why the program cannot start.
    QString Problem() const;

private:
    xcb_connection_t* connection_ = nullptr;
    QString problem_;
};
