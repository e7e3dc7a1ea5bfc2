#pragma once
// Tables of picture files: writing the current data row's file, and what
// opening one answers.

#include <QString>

class QTemporaryDir;

// The current data row's `content` written under its `name` in `dir`; empty
// when it could not be written.
QString WriteRowFile(const QTemporaryDir& dir);

// How a refusal to open the file at `path` for `reason` starts.
QString Refusal(const QString& path, const QString& reason);

// The message with which opening refuses the file at `path`, or, when the
// file opens, a sentence that says so and that no refusal starts with.
QString OpeningAnswer(const QString& path);

// Checks that opening the current data row's file (its `name` and
// `content`) is refused with a message that gives its `reason`.
void CheckRowFileRefused();
