// Typed values: what comes back from the store, in this process and after a
// restart that reads them from the file.
#include <QBuffer>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <numbers>

#include "PreferencesFixture.h"

namespace {

// Points the process's local time at a fixed zone for one test.
class LocalTimeZone {
public:
    // The constructor sets TZ and calls tzset, so the C library's local-time conversions use the
    // zone for the whole test. The destructor restores the earlier TZ first and then calls tzset
    // again, so later tests get the original zone back.
    explicit LocalTimeZone(const char* zone) : zone_("TZ", QByteArray(zone)) { tzset(); }
    ~LocalTimeZone()
    {
        zone_.Restore();
        tzset();
    }

private:
    ScopedEnvironmentVariable zone_;
};

class DefaultLocale {
public:
    // old_ is constructed before the body runs, and a default-constructed QLocale is the current
    // default. The earlier default is therefore captured before it is replaced, and the destructor
    // restores it.
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(old_); }

private:
    QLocale old_;
};

// Bits are compared, not values, so -0.0 must come back as -0.0, where operator== would accept
// 0.0.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The time of day becomes a fraction of 86400 seconds added to the day count. For example,
// 12:00:00 gives day + 0.5 and 15:00 gives day + 0.625.
TDateTime DateTime(int day, int h, int m, double s)
{
    return day + (h * 3600 + m * 60 + s) / 86400.0;
}

// 25 December 2021 and 15 June 1950.
constexpr int Christmas2021 = 44555;
constexpr int June15Of1950 = 18429;

using IniFileValues = PreferencesFixture;
using namespace std::string_view_literals;

}  // namespace

// Each case is read back twice: once in this process, and once after a restart that reads it from
// the file. Text is cut at the first NUL, and an unpaired surrogate becomes U+FFFD.
TEST_F(IniFileValues, TextComesBackAsWrittenUpToTheFirstNul)
{
    const struct {
        QString written, read;
    } cases[] = {
        {QStringLiteral("http://www.quillmarrow.example/news.html"),
         QStringLiteral("http://www.quillmarrow.example/news.html")},
        {QString(), QString()},
        {QStringLiteral("  spaces kept  "), QStringLiteral("  spaces kept  ")},
        {QString::fromUtf8("Grüße, 日本, 😀 & <tags>"), QString::fromUtf8("Grüße, 日本, 😀 & <tags>")},
        {Utf16(u"before\u0000after"sv), QStringLiteral("before")},
        // Characters XML cannot carry as such are kept too; a carriage
        // return alone is one of them (XML reads it as a line feed).
        {QString::fromUtf16(u"tab\tCR\rLF\ncontrol\u0001\uFFFF"),
         QString::fromUtf16(u"tab\tCR\rLF\ncontrol\u0001\uFFFF")},
        {QStringLiteral("line\r\nbreak\r"), QStringLiteral("line\r\nbreak\r")},
        // The last control character and the first non-character that XML lacks.
        {QString::fromUtf16(u"\u001F"), QString::fromUtf16(u"\u001F")},
        {QString(QChar(0xFFFE)), QString(QChar(0xFFFE))},  // (fromUtf16 takes it for a byte-order mark)
        // An unpaired surrogate has no UTF-8 form: it becomes U+FFFD, the rest stays.
        {QString::fromUtf16(u"a\xD800z"), QString::fromUtf16(u"a\uFFFDz")},
    };
    // Each case gets its own numbered key in Text, so earlier cases cannot affect later ones.
    int key = 0;
    for (const auto& c : cases) {
        const QString ident = QString::number(key++);
        store_->WriteString(QStringLiteral("Text"), ident, c.written);
        EXPECT_EQ(store_->ReadString(QStringLiteral("Text"), ident, QStringLiteral("default")), c.read)
            << ident.toStdString();
        // Restart makes the second read come from the saved file.
        Restart();
        EXPECT_EQ(store_->ReadString(QStringLiteral("Text"), ident, QStringLiteral("default")), c.read)
            << ident.toStdString();
    }
}

// The reals include -0.0, the smallest subnormal and both infinities, and they are compared bit
// for bit. NaN is checked only with isnan, since its bits need not survive. A default of 7 would
// show up for any value that went missing.
TEST_F(IniFileValues, NumbersComeBackExactly)
{
    const double reals[] = {0.1,
                            -0.0,
                            std::numbers::pi,
                            1e308,
                            5e-324,
                            -123456789.125,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    const qint32 integers[] = {0, -1, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    for (int i = 0; i < int(std::size(reals)); ++i)
        store_->WriteFloat(QStringLiteral("Real"), QString::number(i), reals[i]);
    for (int i = 0; i < int(std::size(integers)); ++i)
        store_->WriteInteger(QStringLiteral("Integer"), QString::number(i), integers[i]);
    store_->WriteBool(QStringLiteral("Bool"), QStringLiteral("on"), true);
    store_->WriteBool(QStringLiteral("Bool"), QStringLiteral("off"), false);
    store_->WriteFloat(QStringLiteral("Real"), QStringLiteral("nan"), std::nan(""));
    Restart();
    for (int i = 0; i < int(std::size(reals)); ++i)
        EXPECT_TRUE(SameBits(store_->ReadFloat(QStringLiteral("Real"), QString::number(i), 7.0), reals[i])) << reals[i];
    for (int i = 0; i < int(std::size(integers)); ++i)
        EXPECT_EQ(store_->ReadInteger(QStringLiteral("Integer"), QString::number(i), 7), integers[i]);
    EXPECT_TRUE(store_->ReadBool(QStringLiteral("Bool"), QStringLiteral("on"), false));
    EXPECT_FALSE(store_->ReadBool(QStringLiteral("Bool"), QStringLiteral("off"), true));
    EXPECT_TRUE(std::isnan(store_->ReadFloat(QStringLiteral("Real"), QStringLiteral("nan"), 7.0)));
}

// An integer read answers only what fits in 32 bits: a stored 64-bit
// integer or a real beyond that range gives the default, never a wrapped value.
TEST_F(IniFileValues, IntegerReadsAnswerOnlyWhatFitsIn32Bits)
{
    // Each case is placed raw in the file. Integers outside the 32-bit range answer the default 7.
    // Reals are cut toward zero before the range check, so 2147483647.9 gives 2147483647 and
    // -2147483648.9 gives the minimum.
    const struct {
        const char* stored;  // as the file holds it
        qint32 read;
    } cases[] = {
        {"<integer>2147483647</integer>", 2147483647},
        {"<integer>2147483648</integer>", 7},
        {"<integer>-2147483648</integer>", -2147483647 - 1},
        {"<integer>-2147483649</integer>", 7},
        {"<integer>4294967297</integer>", 7},  // 2^32 + 1 would wrap to 1
        {"<real>2147483647.9</real>", 2147483647},
        {"<real>2147483648</real>", 7},
        {"<real>-2147483648.9</real>", -2147483647 - 1},
        {"<real>-2147483649</real>", 7},
    };
    // This builds a top-level dict whose key N holds a dict of keys 0 to 8, one for each case.
    QByteArray file = "<plist version=\"1.0\"><dict><key>N</key><dict>";
    for (int i = 0; i < int(std::size(cases)); ++i)
        file += "<key>" + QByteArray::number(i) + "</key>" + cases[i].stored;
    // The file is written before the restart, so the store loads these exact values.
    WriteFile(file + "</dict></dict></plist>");
    Restart();
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(store_->ReadInteger(QStringLiteral("N"), QString::number(i), 7), cases[i].read) << cases[i].stored;
}

// Reads of another kind than the one stored: the numeric kinds convert into
// each other, anything else answers the default; the value stays as it was.
TEST_F(IniFileValues, ReadsOfAnotherKindConvertNumbersAndOtherwiseAnswerTheDefault)
{
    const QString S = QStringLiteral("Mixed");
    store_->WriteFloat(S, QStringLiteral("real"), -3.9);
    store_->WriteFloat(S, QStringLiteral("huge"), 1e10);
    store_->WriteFloat(S, QStringLiteral("nan"), std::nan(""));
    store_->WriteInteger(S, QStringLiteral("int"), 42);
    store_->WriteBool(S, QStringLiteral("bool"), true);
    store_->WriteString(S, QStringLiteral("text"), QStringLiteral("17"));
    store_->WriteDateTime(S, QStringLiteral("date"), 1000.5);
    // The bytes are taken before the reads, so the final comparison can show that no read changed
    // a stored value's kind.
    const QByteArray before = FileBytes();

    // -3.9 is cut toward zero to -3. 1e10 has no 32-bit integer part, so it gives the default, as
    // do NaN, the text "17" and the date. True reads as 1.
    EXPECT_EQ(store_->ReadInteger(S, QStringLiteral("real"), 7), -3);  // toward zero
    EXPECT_EQ(store_->ReadInteger(S, QStringLiteral("huge"), 7), 7);   // no 32-bit integer part
    EXPECT_EQ(store_->ReadInteger(S, QStringLiteral("nan"), 7), 7);
    EXPECT_EQ(store_->ReadInteger(S, QStringLiteral("bool"), 7), 1);
    EXPECT_EQ(store_->ReadInteger(S, QStringLiteral("text"), 7), 7);
    EXPECT_EQ(store_->ReadInteger(S, QStringLiteral("date"), 7), 7);
    EXPECT_EQ(store_->ReadFloat(S, QStringLiteral("int"), 7.0), 42.0);
    EXPECT_EQ(store_->ReadFloat(S, QStringLiteral("bool"), 7.0), 1.0);
    EXPECT_EQ(store_->ReadFloat(S, QStringLiteral("text"), 7.0), 7.0);
    EXPECT_TRUE(store_->ReadBool(S, QStringLiteral("real"), false));
    EXPECT_TRUE(store_->ReadBool(S, QStringLiteral("int"), false));
    // A NaN read as a bool answers the default, as the two opposite defaults show.
    EXPECT_FALSE(store_->ReadBool(S, QStringLiteral("nan"), false));
    EXPECT_TRUE(store_->ReadBool(S, QStringLiteral("nan"), true));
    EXPECT_FALSE(store_->ReadBool(S, QStringLiteral("text"), false));
    EXPECT_EQ(store_->ReadString(S, QStringLiteral("int"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(store_->ReadString(S, QStringLiteral("date"), QStringLiteral("d")), QStringLiteral("d"));
    // Date reads accept only stored dates, so both text and a plain real give the default 3.5.
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("text"), 3.5), 3.5);
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("real"), 3.5), 3.5);

    // UpdateFile saves again, and identical bytes show that the reads left every value as it was.
    store_->UpdateFile();
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(IniFileValues, DateTimeComesBackToTheWholeSecondInTheLocalZone)
{
    // The file holds UTC, and reads give local time in this zone. Seconds are cut down, never
    // rounded: 23:59:59.999 must stay on the same day.
    LocalTimeZone zone("Europe/Berlin");
    const QString S = QStringLiteral("Dates");
    const TDateTime summerNoon = DateTime(Christmas2021 - 193, 12, 34, 56.789);  // 15 June 2021
    store_->WriteDateTime(S, QStringLiteral("summer"), summerNoon);
    store_->WriteDateTime(S, QStringLiteral("winter"), DateTime(Christmas2021, 23, 59, 59.999));
    // Before 1970 a point in time counts back from the epoch; the fraction
    // of a second is still dropped, not rounded up.
    store_->WriteDateTime(S, QStringLiteral("1950"), DateTime(June15Of1950, 12, 34, 56.999));
    // Before 30 December 1899 the day is negative and the time still counts forward.
    store_->WriteDateTime(S, QStringLiteral("old"), -1.25);
    // The file holds the point in time: 12:34:56 in Berlin's summer is 10:34:56 UTC.
    EXPECT_TRUE(FileBytes().contains("<date>2021-06-15T10:34:56Z</date>")) << FileBytes().toStdString();
    Restart();
    // The .789 of a second is dropped.
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("summer"), 0), DateTime(Christmas2021 - 193, 12, 34, 56));
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("winter"), 0), DateTime(Christmas2021, 23, 59, 59));
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("1950"), 0), DateTime(June15Of1950, 12, 34, 56));
    // -1.25 is day -1 plus 0.25 counted forward, that is 06:00, and it comes back exactly.
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("old"), 0), -1.25);
    EXPECT_EQ(store_->ReadDate(S, QStringLiteral("summer"), 0), Christmas2021 - 193);
    // The time part of a whole date-time keeps the precision that the sum left it.
    EXPECT_NEAR(store_->ReadTime(S, QStringLiteral("summer"), 0), DateTime(0, 12, 34, 56), 1e-9);
}

TEST_F(IniFileValues, DatePartAndTimePartAreStoredOnTheirOwn)
{
    // WriteDate stores only midnight of the day, and WriteTime only the time on day 0. So the
    // time-only value reads as date 2.0, and the negative -1.25 keeps its forward time 0.25.
    LocalTimeZone zone("America/New_York");
    const QString S = QStringLiteral("Parts");
    store_->WriteDate(S, QStringLiteral("date"), DateTime(Christmas2021, 15, 0, 0));
    store_->WriteTime(S, QStringLiteral("time"), DateTime(Christmas2021, 15, 0, 0));
    store_->WriteTime(S, QStringLiteral("negative"), -1.25);
    Restart();
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("date"), 0), Christmas2021);  // midnight
    EXPECT_EQ(store_->ReadDate(S, QStringLiteral("time"), 0), 2.0);                // 1 January 1900
    EXPECT_EQ(store_->ReadTime(S, QStringLiteral("time"), 0), 15.0 / 24);
    EXPECT_EQ(store_->ReadTime(S, QStringLiteral("negative"), 0), 0.25);  // 06:00
    // A missing value answers the parts of the default.
    EXPECT_EQ(store_->ReadDate(S, QStringLiteral("missing"), 3.75), 3.0);
    EXPECT_EQ(store_->ReadTime(S, QStringLiteral("missing"), 3.75), 0.75);
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("missing"), 3.75), 3.75);
}

// 02:30 on the spring night does not exist and reads back as 03:30. 02:30 on the autumn night
// happens twice, and the same wall-clock time comes back.
TEST_F(IniFileValues, WallClockTimesAroundDaylightSavingChangesAreWritten)
{
    LocalTimeZone zone("Europe/Berlin");
    const QString S = QStringLiteral("DST");
    const int springForward = 44283;  // 28 March 2021: 02:00 jumps to 03:00
    const int fallBack = 44500;       // 31 October 2021: 02:00 to 03:00 happens twice
    store_->WriteDateTime(S, QStringLiteral("gap"), DateTime(springForward, 2, 30, 0));
    store_->WriteDateTime(S, QStringLiteral("twice"), DateTime(fallBack, 2, 30, 0));
    Restart();
    // 02:30 does not exist that night; the clock showed 03:30 instead.
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("gap"), 0), DateTime(springForward, 3, 30, 0));
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("twice"), 0), DateTime(fallBack, 2, 30, 0));
}

TEST_F(IniFileValues, DatesOutsideTheCalendarAreRefused)
{
    const QString S = QStringLiteral("Range");
    // These values lie one day before the first day, one day after the last day, far beyond the
    // range, or are not numbers at all. Each one throws EConvertError and stores nothing.
    for (TDateTime outside : {-693594.0, 2958466.0, 1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(store_->WriteDateTime(S, QStringLiteral("d"), outside), EConvertError) << outside;
        EXPECT_FALSE(store_->ValueExists(S, QStringLiteral("d")));
    }
    // The first and last days of the range are written and must survive the restart exactly.
    store_->WriteDateTime(S, QStringLiteral("first"), -693593.0);  // 1 January 0001
    store_->WriteDateTime(S, QStringLiteral("last"), 2958465.5);   // 31 December 9999, noon
    Restart();
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("first"), 0), -693593.0);
    EXPECT_EQ(store_->ReadDateTime(S, QStringLiteral("last"), 0), 2958465.5);
}

TEST_F(IniFileValues, StoredDateBeyondYear9999CannotBeRead)
{
    // A stored year 10000 cannot be turned into a TDateTime. A direct read throws with a fixed
    // message, ReadSectionValues throws because it converts every value in the section, and
    // ReadTime throws as well.
    WriteFile("<plist><dict><key>S</key><dict><key>far</key><date>10000-01-02T00:00:00Z</date></dict></dict></plist>");
    Restart();
    try {
        store_->ReadDateTime(QStringLiteral("S"), QStringLiteral("far"), 0);
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "Invalid argument to date encode");
    }
    QStringList lines;
    EXPECT_THROW(store_->ReadSectionValues(QStringLiteral("S"), lines), EConvertError);
    EXPECT_THROW(store_->ReadTime(QStringLiteral("S"), QStringLiteral("far"), 0), EConvertError);
}

TEST_F(IniFileValues, SectionValuesShowEachKeyWithTheTextOfItsValue)
{
    // The zone and the locale are fixed because date-times are written here as local text in the
    // locale's short format.
    LocalTimeZone zone("Asia/Tokyo");
    DefaultLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString S = QStringLiteral("Values");
    store_->WriteString(S, QStringLiteral("page"), QStringLiteral("http://a.example/x=1"));
    store_->WriteDateTime(S, QStringLiteral("seen"), DateTime(Christmas2021, 13, 4, 5.5));
    store_->WriteDate(S, QStringLiteral("day"), Christmas2021);
    store_->WriteInteger(S, QStringLiteral("count"), -42);
    store_->WriteBool(S, QStringLiteral("flag"), true);
    store_->WriteFloat(S, QStringLiteral("ratio"), 0.1);
    QStringList lines;
    store_->ReadSectionValues(S, lines);
    // Lines are sorted by key, each as "key=text". The date shows only the date, the bool shows
    // "1", the .5 second is dropped, and the '=' inside the URL stays as it is.
    EXPECT_EQ(lines, QStringList({QStringLiteral("count=-42"), QStringLiteral("day=12/25/21"), QStringLiteral("flag=1"),
                                  QStringLiteral("page=http://a.example/x=1"), QStringLiteral("ratio=0.1"),
                                  QStringLiteral("seen=12/25/21 1:04:05 PM")}));
}

// WriteBinaryStream reads from the stream's current position to its end and stores each byte as
// two upper-case hex digits. After seek(1), the seven bytes 01 AB FF and the ASCII of "text" give
// 14 digits.
TEST_F(IniFileValues, BinaryDataIsStoredAsHexadecimalText)
{
    QByteArray data("\x00\x01\xAB\xFFtext", 8);
    QBuffer source(&data);
    source.open(QIODevice::ReadOnly);
    source.seek(1);  // from the current position on
    store_->WriteBinaryStream(QStringLiteral("Bin"), QStringLiteral("blob"), source);
    EXPECT_EQ(store_->ReadString(QStringLiteral("Bin"), QStringLiteral("blob"), QString()),
              QStringLiteral("01ABFF74657874"));

    QBuffer target;
    target.open(QIODevice::WriteOnly);
    // ReadBinaryStream returns the number of bytes it decoded (7) and writes them to the target.
    EXPECT_EQ(store_->ReadBinaryStream(QStringLiteral("Bin"), QStringLiteral("blob"), target), 7);
    EXPECT_EQ(target.data(), data.mid(1));

    // An odd digit count, a non-hex character or a "0x" prefix each give 0 and leave the target
    // empty.
    for (const QString& notHex : {QStringLiteral("ABC"), QStringLiteral("zz"), QStringLiteral("0x12")}) {
        store_->WriteString(QStringLiteral("Bin"), QStringLiteral("bad"), notHex);
        QBuffer untouched;
        untouched.open(QIODevice::WriteOnly);
        EXPECT_EQ(store_->ReadBinaryStream(QStringLiteral("Bin"), QStringLiteral("bad"), untouched), 0);
        EXPECT_TRUE(untouched.data().isEmpty());
    }
}
