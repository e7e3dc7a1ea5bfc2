// Sections and keys: which operations create a section, which save, and
// how names are told apart.
#include <functional>

#include "PreferencesFixture.h"

namespace {

using IniFileSections = PreferencesFixture;
using namespace std::string_view_literals;

QStringList Sections(TCustomIniFile& store)
{
    QStringList names;
    store.ReadSections(names);
    return names;
}

QStringList Keys(TCustomIniFile& store, const QString& section)
{
    QStringList names;
    store.ReadSection(section, names);
    return names;
}

}  // namespace

// Reading a key from a section that is not there leaves that section listed by ReadSections, yet
// SectionExists still answers false for it and no file is written. The test then shows that
// ReadSection, ReadSectionValues and ValueExists each create a section the same way, and that the
// next real save writes these empty sections to the file too.
TEST_F(IniFileSections, ReadingAMissingSectionCreatesItEmptyWithoutSaving)
{
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QString());
    EXPECT_EQ(Sections(*store_), QStringList{QStringLiteral("URL")});
    EXPECT_FALSE(store_->SectionExists(QStringLiteral("URL")));
    EXPECT_FALSE(QFile::exists(FilePath()));

    // The listing operations and both tests create it the same way.
    EXPECT_TRUE(Keys(*store_, QStringLiteral("A")).isEmpty());
    // The list starts with a "stale" entry, so the empty result proves that ReadSectionValues
    // replaces the list instead of appending to it.
    QStringList lines{QStringLiteral("stale")};
    store_->ReadSectionValues(QStringLiteral("B"), lines);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(store_->ValueExists(QStringLiteral("C"), QStringLiteral("k")));
    EXPECT_EQ(Sections(*store_),
              QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("URL")}));
    // None of the reads above saved anything, so there is still no file.
    EXPECT_FALSE(QFile::exists(FilePath()));

    // The next save makes them permanent.
    store_->WriteInteger(QStringLiteral("D"), QStringLiteral("k"), 1);
    // Restart reloads from the file, so the listing now shows what the save in section D wrote:
    // the empty sections A, B, C and URL as well as D.
    Restart();
    EXPECT_EQ(Sections(*store_), QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                              QStringLiteral("D"), QStringLiteral("URL")}));
}

// Each entry is one operation that must write the file by itself. This includes a top-level value
// written with an empty section name, and DeleteKey of a key that does not exist.
TEST_F(IniFileSections, EveryWriteAndKeyDeletionSavesAtOnce)
{
    const std::function<void(TCustomIniFile&)> changes[] = {
        [](TCustomIniFile& s) { s.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")); },
        [](TCustomIniFile& s) { s.WriteInteger(QStringLiteral("S"), QStringLiteral("k"), 1); },
        [](TCustomIniFile& s) { s.WriteBool(QStringLiteral("S"), QStringLiteral("k"), true); },
        [](TCustomIniFile& s) { s.WriteFloat(QStringLiteral("S"), QStringLiteral("k"), 1.5); },
        [](TCustomIniFile& s) { s.WriteDateTime(QStringLiteral("S"), QStringLiteral("k"), 1.5); },
        [](TCustomIniFile& s) { s.WriteDate(QStringLiteral("S"), QStringLiteral("k"), 1.5); },
        [](TCustomIniFile& s) { s.WriteTime(QStringLiteral("S"), QStringLiteral("k"), 1.5); },
        [](TCustomIniFile& s) { s.WriteString(QString(), QStringLiteral("top"), QStringLiteral("v")); },
        // A key that is not there: the section is stored back and saved all the same.
        [](TCustomIniFile& s) { s.DeleteKey(QStringLiteral("S"), QStringLiteral("missing")); },
        [](TCustomIniFile& s) { s.UpdateFile(); },
    };
    for (const auto& change : changes) {
        // The file is removed before the restart, so the store starts empty and any file found
        // afterwards comes from this change alone.
        QFile::remove(FilePath());
        Restart();
        change(*store_);
        // The index streamed here, `&change - changes`, names the entry that failed.
        EXPECT_TRUE(QFile::exists(FilePath())) << &change - changes;
    }
}

// DeleteKey drops only key "a" and keeps "b" in S. EraseSection removes all of S but leaves T and
// its value. Each restart confirms that the change was saved.
TEST_F(IniFileSections, DeleteKeyAndEraseSectionRemoveWhatTheyName)
{
    store_->WriteString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("1"));
    store_->WriteString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("2"));
    store_->WriteString(QStringLiteral("T"), QStringLiteral("a"), QStringLiteral("3"));
    store_->DeleteKey(QStringLiteral("S"), QStringLiteral("a"));
    Restart();
    EXPECT_EQ(Keys(*store_, QStringLiteral("S")), QStringList{QStringLiteral("b")});
    store_->EraseSection(QStringLiteral("S"));
    Restart();
    EXPECT_EQ(Sections(*store_), QStringList{QStringLiteral("T")});
    EXPECT_EQ(store_->ReadString(QStringLiteral("T"), QStringLiteral("a"), QString()), QStringLiteral("3"));
}

// With saving broken, a save would throw (see the failed-save test), so EXPECT_NO_THROW shows that
// erasing a missing section does not try to save at all.
TEST_F(IniFileSections, ErasingAMissingSectionSavesNothingEvenWhereSavingFails)
{
    store_->WriteString(QString(), QStringLiteral("plain"), QStringLiteral("kept"));
    BreakSaving();
    EXPECT_NO_THROW(store_->EraseSection(QStringLiteral("missing")));
    // A plain value is no section: it stays.
    EXPECT_NO_THROW(store_->EraseSection(QStringLiteral("plain")));
    EXPECT_EQ(store_->ReadString(QString(), QStringLiteral("plain"), QString()), QStringLiteral("kept"));
}

// Section and key names match only unit for unit. Case differs ("URL" against "url"), composed and
// decomposed forms of the same letter differ, and NUL and lone surrogates are kept as part of the
// name.
TEST_F(IniFileSections, NamesAreComparedExactly)
{
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("upper"));
    store_->WriteString(QStringLiteral("url"), QStringLiteral("info"), QStringLiteral("lower"));
    const QString combining = QString::fromUtf16(u"e\u0301");  // not the same units as U+00E9
    store_->WriteString(QString::fromUtf16(u"\u00E9"), QStringLiteral("k"), QStringLiteral("composed"));
    // Every UTF-16 unit of a name counts, even those XML cannot carry: lone
    // surrogates at both ends of their range among them.
    const QString odd = Utf16(u"\xDC00\u0000\u0001 x"sv);
    store_->WriteString(odd, odd, QStringLiteral("odd"));
    const QString loneSurrogates[] = {Utf16(u"\xD800"sv), Utf16(u"\xDFFF"sv)};
    for (const QString& name : loneSurrogates)
        store_->WriteString(QStringLiteral("Lone"), name, name);
    Restart();
    for (const QString& name : loneSurrogates)
        EXPECT_TRUE(store_->ValueExists(QStringLiteral("Lone"), name)) << int(name.front().unicode());
    // Lone is erased so that it does not count in the section total checked below.
    store_->EraseSection(QStringLiteral("Lone"));
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("upper"));
    EXPECT_EQ(store_->ReadString(QStringLiteral("url"), QStringLiteral("info"), QString()), QStringLiteral("lower"));
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("info"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_EQ(store_->ReadString(combining, QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(store_->ReadString(odd, odd, QString()), QStringLiteral("odd"));
    // The five sections are URL, url, the composed é, the odd name, and the combining name that
    // the read above created.
    EXPECT_EQ(Sections(*store_).size(), 5);  // both cases listed, and the combining section created by the read
    // cutAtNul is the odd name up to its NUL, here the lone surrogate alone. It must not find the
    // value, so the name is not truncated at the NUL when stored.
    const QString cutAtNul = odd.left(odd.indexOf(QChar(u'\0')));
    EXPECT_EQ(store_->ReadString(cutAtNul, cutAtNul, QStringLiteral("none")), QStringLiteral("none"));
    store_->DeleteKey(odd, odd);
    EXPECT_FALSE(store_->ValueExists(odd, odd));
}

// With an empty section name, typed reads and writes reach top-level values that are in no
// section, so no section is listed.
TEST_F(IniFileSections, EmptySectionNameAddressesTopLevelValuesInTypedAccess)
{
    store_->WriteString(QString(), QStringLiteral("K"), QStringLiteral("top"));
    store_->WriteInteger(QString(), QStringLiteral("N"), 5);
    EXPECT_EQ(store_->ReadString(QString(), QStringLiteral("K"), QString()), QStringLiteral("top"));
    EXPECT_EQ(store_->ReadInteger(QString(), QStringLiteral("N"), 0), 5);
    EXPECT_TRUE(Sections(*store_).isEmpty());

    // For the other operations the empty name is an ordinary section.
    store_->DeleteKey(QString(), QStringLiteral("K"));
    // DeleteKey did not remove the top-level K. Instead it stored back an empty-named section, and
    // that section is now listed after the restart.
    Restart();
    EXPECT_EQ(store_->ReadString(QString(), QStringLiteral("K"), QString()), QStringLiteral("top"));
    EXPECT_EQ(Sections(*store_), QStringList{QString()});
    // EraseSection removes only that empty-named section, and the top-level K still reads "top".
    store_->EraseSection(QString());
    EXPECT_TRUE(Sections(*store_).isEmpty());
    EXPECT_EQ(store_->ReadString(QString(), QStringLiteral("K"), QString()), QStringLiteral("top"));
}

// A top-level plain value named P is no section. Reads through section P answer defaults, listings
// come back empty, and neither kind of call creates a section P or touches the plain value. A
// write to section P then replaces the plain value with a real section.
TEST_F(IniFileSections, PlainValueUnderASectionNameSurvivesReadsAndGivesWayToWrites)
{
    store_->WriteString(QString(), QStringLiteral("P"), QStringLiteral("plain"));
    EXPECT_EQ(store_->ReadString(QStringLiteral("P"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(store_->ReadDateTime(QStringLiteral("P"), QStringLiteral("k"), 1.5), 1.5);
    EXPECT_TRUE(Keys(*store_, QStringLiteral("P")).isEmpty());
    QStringList lines;
    store_->ReadSectionValues(QStringLiteral("P"), lines);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(store_->SectionExists(QStringLiteral("P")));
    EXPECT_FALSE(store_->ValueExists(QStringLiteral("P"), QStringLiteral("k")));
    EXPECT_TRUE(Sections(*store_).isEmpty());
    EXPECT_EQ(store_->ReadString(QString(), QStringLiteral("P"), QString()), QStringLiteral("plain"));

    store_->WriteString(QStringLiteral("P"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(store_->ReadString(QString(), QStringLiteral("P"), QStringLiteral("gone")), QStringLiteral("gone"));
    EXPECT_EQ(Keys(*store_, QStringLiteral("P")), QStringList{QStringLiteral("k")});
}

// While saving is broken, every change throws EPreferencesSaveError with a fixed message.
// ADD_FAILURE records any entry that did not throw. The changes still apply in memory: URL is
// erased and then written again, so the reads see "again" and the count 3.
TEST_F(IniFileSections, FailedSaveRaisesAndKeepsTheChangeForLaterReadsAndSaves)
{
    BreakSaving();
    const std::function<void()> changes[] = {
        [&] { store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("kept")); },
        [&] { store_->WriteInteger(QString(), QStringLiteral("count"), 3); },
        [&] { store_->DeleteKey(QStringLiteral("URL"), QStringLiteral("missing")); },
        [&] { store_->EraseSection(QStringLiteral("URL")); },
        [&] { store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("again")); },
        [&] { store_->UpdateFile(); },
    };
    for (const auto& change : changes) {
        try {
            change();
            // The index says which change failed to throw.
            ADD_FAILURE() << "no error from change " << &change - changes;
        } catch (const EPreferencesSaveError& error) {
            EXPECT_STREQ(error.what(), "Error synchronizing user defaults");
        }
    }
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("again"));
    EXPECT_EQ(store_->ReadInteger(QString(), QStringLiteral("count"), 0), 3);

    // Once saving works again, one UpdateFile writes everything that piled up, and the restart
    // confirms it.
    RepairSaving();
    store_->UpdateFile();
    Restart();
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("again"));
    EXPECT_EQ(store_->ReadInteger(QString(), QStringLiteral("count"), 0), 3);
}

TEST_F(IniFileSections, TwoStoresSeeEachOthersChangesAtOnce)
{
    // The name passed here is not used. FileName comes back empty, and both stores share the same
    // preferences, so each sees the other's writes and erasures without a restart.
    const std::unique_ptr<TCustomIniFile> other = CreateIniFile(QStringLiteral("ignored.ini"));
    EXPECT_TRUE(other->FileName().isEmpty());
    store_->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("first"));
    EXPECT_EQ(other->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("first"));
    other->WriteString(QStringLiteral("URL"), QStringLiteral("INFO"), QStringLiteral("second"));
    EXPECT_EQ(store_->ReadString(QStringLiteral("URL"), QStringLiteral("INFO"), QString()), QStringLiteral("second"));
    other->EraseSection(QStringLiteral("URL"));
    EXPECT_FALSE(store_->ValueExists(QStringLiteral("URL"), QStringLiteral("INFO")));
}

// A backslash in a section name makes a path. ReadSections with a section lists that section and
// every section below it by full name, matching case exactly, and an empty section lists them all.
// ReadSubSections gives names relative to the parent: with recurse false only direct children,
// otherwise every depth. "AB" is not below "A", since only a backslash starts a child. The lists
// are sorted by code unit, and a backslash sorts after capital letters, so "AB" comes before
// "A\\B".
TEST_F(IniFileSections, SectionPathsListSectionsBelowAnother)
{
    for (const char* name : {"A", "A\\B", "A\\B\\C", "A\\D", "AB", "AB\\E", "X"})
        store_->WriteBool(QString::fromLatin1(name), QStringLiteral("k"), true);
    const struct {
        QString section;
        bool subSections, recurse;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("A"), false, true, {"A", "A\\B", "A\\B\\C", "A\\D"}},
        {QStringLiteral("A\\B"), false, true, {"A\\B", "A\\B\\C"}},
        {QStringLiteral("a"), false, true, {}},
        {QString(), false, true, {"A", "AB", "AB\\E", "A\\B", "A\\B\\C", "A\\D", "X"}},
        {QStringLiteral("A"), true, false, {"B", "D"}},
        {QStringLiteral("A"), true, true, {"B", "B\\C", "D"}},
        {QString(), true, false, {"A", "AB", "X"}},
        {QStringLiteral("X"), true, true, {}},
    };
    for (const auto& c : cases) {
        // The "stale" entry proves that each call replaces the list.
        QStringList names{QStringLiteral("stale")};
        if (c.subSections)
            store_->ReadSubSections(c.section, names, c.recurse);
        else
            store_->ReadSections(c.section, names);
        EXPECT_EQ(names, c.expected) << c.section.toStdString() << ' ' << c.subSections << c.recurse;
    }
}
