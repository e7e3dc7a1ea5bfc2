#pragma once
// What counts as a web address, for everything that hands an address to the
// browser or to the news window: both would also open local files and other
// handlers, so only http and https with a host may pass.

#include <QString>

// True for an http or https address with a host, scheme in any case. The text
// itself is not changed or trimmed: blanks, quotes and the like may stand in
// it, since it is only ever passed on as one argument.
bool IsWebAddress(const QString& address);
