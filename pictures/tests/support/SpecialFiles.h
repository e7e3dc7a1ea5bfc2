#pragma once
// Files that are no pictures, for the tests of opening pictures: a named pipe,
// a socket, a folder, a link to a device, and a sparse file larger than any
// picture (it takes no room on the disk). Each is made at the given path and
// goes with its temporary folder.

#include <QByteArray>
#include <QString>

#include "PictureRefusal.h"

class SpecialFile {
public:
    // `kind`: "pipe", "socket", "folder", "large", or a device path such as
    // "/dev/zero" for a link to it.
    SpecialFile(const QString& kind, const QString& path);
    SpecialFile(const SpecialFile&) = delete;
    SpecialFile& operator=(const SpecialFile&) = delete;
    ~SpecialFile();

    bool Made() const { return made_; }

private:
    bool BindSocket(const QByteArray& name);

    bool made_ = false;
    int socket_ = -1;
};

// Why opening each kind of special file is refused.
Refusal SpecialFileRefusal(const QString& kind);

// The words of that refusal as the user reads them (RefusalText), for the
// tests of the messages that the user is shown.
QString SpecialFileReason(const QString& kind);
