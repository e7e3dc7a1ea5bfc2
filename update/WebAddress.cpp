#include "WebAddress.h"

#include <QUrl>

bool IsWebAddress(const QString& address)
{
    // Tolerant parsing takes blanks and other characters a browser would
    // escape; a leading blank or a missing "//" still leaves no scheme or host.
    const QUrl url(address, QUrl::TolerantMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}
