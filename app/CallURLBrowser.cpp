#include "CallURLBrowser.h"

#include <QProcess>

bool CallBrowser::IsWebAddress(const QString& sCommand)
{
    // The opener would also start local files and other handlers: only web
    // addresses may reach it.
    return sCommand.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || sCommand.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

void CallBrowser::Open(const QString& sCommand)
{
    if (!IsWebAddress(sCommand))
        return;
    // An argument list, never a command line: the address reaches the opener
    // exactly as it is, whatever characters it holds.
    QProcess::execute(QStringLiteral("xdg-open"), {sCommand});
}
