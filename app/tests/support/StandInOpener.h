#pragma once
// The tests of the browser call watch what it starts through a stand-in for
// the system's web-address opener.

#include <QByteArray>
#include <QString>

// Makes `script` the opener: an executable `xdg-open` in `folder`, which goes
// first on PATH. False when it cannot be written.
bool InstallStandInOpener(const QString& folder, const QByteArray& script);
