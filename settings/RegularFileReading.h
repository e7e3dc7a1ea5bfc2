#pragma once
#include <QByteArray>
#include <QString>

// Reading a whole file that must be a regular file of bounded size. Nothing
// else is opened or read, nothing waits (a named pipe would wait for a
// writer, a device might never end), and nothing beyond the bound is read
// or allocated.
struct RegularFileRead {
    enum class Outcome {
        Missing,  // nothing stands at the path (or the path cannot be looked at)
        Read,     // `bytes` holds the whole file
        Refused,  // something stands there, but not a regular file within the bound
    };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
};

RegularFileRead ReadRegularFile(const QString& path, qsizetype maxBytes);
