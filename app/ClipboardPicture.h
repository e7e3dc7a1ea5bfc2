#pragma once
// The picture on the clipboard. Another program offers it as encoded data
// (PNG, JPEG, BMP, TIFF, ...), which Qt would decode whole before anyone
// could look at its size: a small PNG of 15000 x 15000 took 900 MB before
// the size bound refused it, and one of 30000 x 30000 came back as no
// picture at all. Here the size is read from the data's header first, a
// picture above the bound is refused before it is decoded, and the data
// goes as soon as the picture is decoded. A picture that this program put
// on the clipboard arrives as a picture already.

#include <QImage>
#include <QString>

class QMimeData;

struct ClipboardPicture {
    // In QImage::Format_ARGB32, within the size bound of a shown picture;
    // null when refused or when the clipboard holds no picture.
    QImage picture;
    // Why the picture is refused (too large, damaged), for the user; empty
    // when there is a picture or none at all.
    QString problem;
};

// Reads the clipboard's content. An offer in a picture format of the
// program's own (PictureFormats.h) is taken before any other, a lossless one
// before a lossy one, which would change the pixels of an encoded picture;
// then any other picture format that Qt reads. An offer that comes empty is
// passed over.
ClipboardPicture ReadClipboardPicture(const QMimeData& content);
