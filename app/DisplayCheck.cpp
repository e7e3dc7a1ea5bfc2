#include "DisplayCheck.h"

#include <xcb/xcb.h>

TDisplayCheck::TDisplayCheck()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    // DISPLAY and XAUTHORITY are read as Qt's X11 platform reads them.
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) == 0)
        return;
    // In a Wayland session Qt may well use the compositor instead, and says
    // itself what went wrong if it cannot: only a start that would surely
    // fail is refused here.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        return;
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        problem_ = QStringLiteral("quillmarrow needs a display, and DISPLAY is not set: start it in a desktop session");
    else
        problem_ = QStringLiteral("quillmarrow needs a display, and the display \"%1\" cannot be reached").arg(display);
}

TDisplayCheck::~TDisplayCheck()
{
    if (connection_)
        xcb_disconnect(connection_);
}

QString TDisplayCheck::Problem() const
{
    return problem_;
}
