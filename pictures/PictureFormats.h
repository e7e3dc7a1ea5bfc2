#pragma once
// The picture format that a file name's extension names.

#include <QByteArray>
#include <QString>

// The format named by the path's extension, lower-cased, without its dot
// ("jpg", "png", "tif", ...); empty when the path has no extension.
QByteArray FormatOf(const QString& path);

bool IsJpeg2000(const QByteArray& format);
