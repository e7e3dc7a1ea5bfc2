#pragma once
// Tables of picture files: writing the current data row's file, and what
// opening one answers.

#include <QMetaType>
#include <QString>

#include <optional>

#include "PictureRefusal.h"

class QTemporaryDir;

Q_DECLARE_METATYPE(Refusal)

// A refusal as a failed comparison shows it: its message, its reason's number
// and its numbers.
char* toString(const Refusal& refusal);

// The current data row's `content` written under its `name` in `dir`; empty
// when it could not be written.
QString WriteRowFile(const QTemporaryDir& dir);

// Why opening the file at `path` is refused; none when it opens.
std::optional<Refusal> OpeningRefusal(const QString& path);

// Checks that opening the file at `path` is refused for `expected`: the same
// reason with the same details. Words that a library gives (libjpeg's
// warning) need only start as expected where the expected words end in "…":
// they name the library's own finding, which the file does not fix.
void CheckOpeningRefused(const QString& path, const Refusal& expected);

// Checks that opening the current data row's file (its `name` and `content`)
// is refused for its `reason`, a Refusal, as CheckOpeningRefused does.
void CheckRowFileRefusedFor();
