#pragma once
// The list format's split rules, shared by the update list and by version
// numbers: items end at the separator, CR, LF or the end of the text; line
// breaks at the start of an item are skipped; a single or double quote opens
// a run (kept in the item) in which separators and line breaks do not count;
// empty items are dropped; nothing is trimmed.

#include <QChar>
#include <QString>
#include <QStringList>

QStringList SplitDelimitedText(const QString& text, QChar separator);
