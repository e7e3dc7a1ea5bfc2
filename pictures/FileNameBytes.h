#pragma once
// File names on Linux are bytes: most are UTF-8, but old disks, camera cards
// and archives made on other systems hold names in other encodings (Latin-1).
// Qt's own conversion turns every byte that is not UTF-8 into U+FFFD, so two
// different files can come back as one name. Here a name is held in a
// QString without loss: valid UTF-8 as its text, and each byte of an invalid
// sequence as the lone surrogate U+DC00 + byte (U+DC80..U+DCFF), which no
// valid UTF-8 decodes to. Every open, stat or write of a picture's name goes
// through FileNameBytes, never through Qt's lossy conversion.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The name of the file whose name is exactly `bytes`.
QString FileNameFromBytes(QByteArrayView bytes);
// The bytes of the name: the inverse of FileNameFromBytes. Text that did not
// come from FileNameFromBytes (typed, or given by Qt) is encoded as UTF-8.
QByteArray FileNameBytes(const QString& name);
// True when the name holds bytes that are not UTF-8.
bool HasForeignBytes(const QString& name);
// The name as it can be shown: each byte that is not UTF-8 as "\xNN".
QString ShownFileName(const QString& name);
