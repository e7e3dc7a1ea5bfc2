/*
 * Writes the script as xdg-open, makes it executable by its owner, and puts its folder before the
 * rest of PATH.
 */
#include "StandInOpener.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>

bool InstallStandInOpener(const QString& folder, const QByteArray& script)
{
    const QString path = QDir(folder).filePath(QStringLiteral("xdg-open"));
    if (!WriteFileBytes(path, script) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    qputenv("PATH", QFile::encodeName(folder) + ':' + qgetenv("PATH"));
    return true;
}
