#pragma once
// The rules for picture file names: which extensions are pictures, and how
// the extension and the file name are cut from a path. Only "/" separates
// folders; a backslash is an ordinary character of a name.

#include <QString>

// The extension: from the last "." that no "/" follows, dot included;
// empty when there is no such dot.
QString ExtractFileExt(const QString& path);
// The text after the last "/".
QString ExtractFileName(const QString& path);
// Turns "A".."Z" into "a".."z" and leaves every other character as it is.
QString LowerCaseAscii(const QString& text);
// True for exactly the extensions of the picture formats (PictureFormats.h):
// ".jpg", ".jp2", ".jpeg", ".png", ".tif" and ".bmp"; callers lower-case the
// extension first.
bool FileImgValido(const QString& extension);
// The name that Save As proposes: the file name without its extension,
// "-Transformed", then the extension with its case kept.
QString TransformedFileName(const QString& path);
// The folder that holds the file `path` names, as an absolute path without
// "." or ".." steps; a relative path is taken from the current folder. Names
// are held as FileNameBytes.h holds them and keep their bytes.
QString AbsoluteFolderOf(const QString& path);
