#include "CallURLBrowser.h"

#include "WebAddress.h"

#include <QProcess>

void CallBrowser::Open(const QString& sCommand)
{
    // The opener would also start local files and other handlers.
    if (!IsWebAddress(sCommand))
        return;
    // An argument list, never a command line: the address reaches the opener
    // exactly as it is, whatever characters it holds. Detached, so nobody
    // waits for it and it leaves no zombie behind.
    QProcess::startDetached(QStringLiteral("xdg-open"), {sCommand});
}
