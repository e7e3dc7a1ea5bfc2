#include "CallURLBrowser.h"

#include <QProcess>

namespace {

// The opener would also start local files and other handlers: only web
// addresses may reach it. The address is otherwise passed as it is, blanks
// and all, so no stricter parsing here.
bool IsWebAddress(const QString& address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

void CallBrowser::Open(const QString& sCommand)
{
    if (!IsWebAddress(sCommand))
        return;
    // An argument list, never a command line: the address reaches the opener
    // exactly as it is, whatever characters it holds.
    QProcess::execute(QStringLiteral("xdg-open"), {sCommand});
}
