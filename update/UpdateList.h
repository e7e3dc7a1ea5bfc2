#pragma once
// The update list: "Quillmarrow|<version>|<address>|<news page>", fields
// split by SplitDelimitedText with "|".

#include <QByteArray>
#include <QString>
#include <optional>

// The values the list hands to the notice. They are always published and read
// together, so a reader never mixes an old and a new field.
struct TUpdateValues {
    QString NewVersion;
    QString NewVersionURL;
    QString InfoURL;

    bool operator==(const TUpdateValues&) const = default;
};

// What a received body means for the published values: nothing when the body
// is empty (the values stay as they are); three empty values when it is not a
// list (no "Quillmarrow" at its very start, e.g. a server's error page).
// A news page address that is not http or https is dropped: it would be handed
// to the browser and the web view.
std::optional<TUpdateValues> ParseUpdateList(const QByteArray& body);
