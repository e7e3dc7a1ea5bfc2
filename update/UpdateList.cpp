/*
 * Turns a list body into update values: nothing for an empty body, and empty values when the
 * leading program name is missing.
 */
#include "UpdateList.h"

#include "SplitDelimited.h"
#include "WebAddress.h"

std::optional<TUpdateValues> ParseUpdateList(const QByteArray& body)
{
    if (body.isEmpty())
        return std::nullopt;
    const QString text = QString::fromUtf8(body);
    if (!text.startsWith(u"Quillmarrow"))
        return TUpdateValues{};
    const QStringList items = SplitDelimitedText(text, u'|');
    const auto item = [&items](qsizetype index) { return index < items.size() ? items[index] : QString(); };
    const QString infoURL = item(3);
    // Missing items read as empty, and an address that IsWebAddress rejects is dropped.
    return TUpdateValues{item(1), item(2), IsWebAddress(infoURL) ? infoURL : QString()};
}
