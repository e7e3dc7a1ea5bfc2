/*
 * Splits text into items at a separator or a line break, where a quoted run hides both, in one
 * scanning loop that the two helpers serve.
 */
#include "SplitDelimited.h"

namespace {
bool IsLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}
bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}
}  // namespace

QStringList SplitDelimitedText(const QString& text, QChar separator)
{
    QStringList items;
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length) {
        while (i < length && IsLineBreak(text[i]))
            ++i;
        const qsizetype start = i;
        while (i < length && text[i] != separator && !IsLineBreak(text[i])) {
            if (IsQuote(text[i])) {
                const qsizetype closing = text.indexOf(text[i], i + 1);
                // An unclosed quote runs to the end of the text, so the rest becomes one item.
                i = closing < 0 ? length : closing + 1;
            } else {
                ++i;
            }
        }
        // Empty runs give no item: in "a||b" the second bar starts and ends at once.
        if (i > start)
            items.append(text.mid(start, i - start));
        if (i < length && text[i] == separator)
            ++i;
    }
    return items;
}
