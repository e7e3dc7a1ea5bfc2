#include "CompareVersions.h"
#include "SplitDelimited.h"
#include "UpdateList.h"
#include "WebAddress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// Runs the statement in a child process first, so that a lost guard that
// would crash the test program (a list read one past its end) or hold it up
// (a split that stops advancing) shows as a failed check: the child has 2 s.
// An error that the statement raises is a normal end here.
#define ASSERT_ENDS_NORMALLY(statement) \
    ASSERT_EXIT(                        \
        {                               \
            alarm(2);                   \
            try {                       \
                statement;              \
            } catch (...) {             \
            }                           \
            std::_Exit(0);              \
        },                              \
        ::testing::ExitedWithCode(0), "")

namespace {

const QString U1 = QStringLiteral("http://example.test/setup");
const QString U2 = QStringLiteral("https://example.test/news.html");

struct SplitCase {
    QString text;
    QStringList items;
};

TEST(SplitDelimitedText, FollowsTheListRules)
{
    const std::vector<SplitCase> cases = {
        {"a|b|c", {"a", "b", "c"}},
        {"a||b", {"a", "b"}},  // empty item dropped
        {"|a|", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},     // line breaks separate
        {"\r\n\r\na|\r\nb", {"a", "b"}},            // and are skipped at an item's start
        {" a | b ", {" a ", " b "}},                // no trimming
        {"'a|b'|c", {"'a|b'", "c"}},                // quotes group and stay
        {"x\"a\r\nb\"y|c", {"x\"a\r\nb\"y", "c"}},  // a quote inside an item
        {"'a\"|b'|c", {"'a\"|b'", "c"}},            // the other quote does not close
        {"a|'b|c", {"a", "'b|c"}},                  // an open quote runs to the end
        {"", {}},
        {"\r\n", {}},
    };
    for (const SplitCase& c : cases) {
        ASSERT_ENDS_NORMALLY(SplitDelimitedText(c.text, u'|')) << c.text.toStdString();
        EXPECT_EQ(SplitDelimitedText(c.text, u'|'), c.items) << c.text.toStdString();
    }
}

struct ParseCase {
    QByteArray body;
    std::optional<TUpdateValues> values;
};

std::string AllText(const std::optional<TUpdateValues>& values)
{
    return values ? (values->NewVersion + values->NewVersionURL + values->InfoURL).toStdString() : std::string();
}

TEST(ParseUpdateList, GivesTheValuesOfEachKindOfBody)
{
    const QByteArray u1 = U1.toUtf8();
    const QByteArray u2 = U2.toUtf8();
    const std::vector<ParseCase> cases = {
        {"Quillmarrow|1.0.15|" + u1 + "|" + u2, TUpdateValues{"1.0.15", U1, U2}},
        {"QuillmarrowDesk|1.0.15|" + u1 + "|" + u2, TUpdateValues{"1.0.15", U1, U2}},
        {"Quillmarrow|1.0.15|" + u1 + "|" + u2 + "\r\n", TUpdateValues{"1.0.15", U1, U2}},
        {"Quillmarrow||1.0.15|" + u1 + "|" + u2, TUpdateValues{"1.0.15", U1, U2}},
        {"Quillmarrow\r\n1.0.15\r\n" + u1 + "\r\n" + u2, TUpdateValues{"1.0.15", U1, U2}},
        {"Quillmarrow|1.0.15 |" + u1 + "|" + u2, TUpdateValues{"1.0.15 ", U1, U2}},
        {"Quillmarrow|'1|2'|" + u1 + "|" + u2, TUpdateValues{"'1|2'", U1, U2}},
        {"Quillmarrow|1.0.15", TUpdateValues{"1.0.15", "", ""}},
        {"Quillmarrow|1.0.15|" + u1 + "|" + u2 + "|extra|more", TUpdateValues{"1.0.15", U1, U2}},
        {"quillmarrow|1.0.15|" + u1 + "|" + u2, TUpdateValues{}},
        {" Quillmarrow|1.0.15|" + u1 + "|" + u2, TUpdateValues{}},
        {"<html><body><h1>404 Not Found</h1></body></html>", TUpdateValues{}},
        {"", std::nullopt},
        // A news page that the browser and the web view must not be given.
        {"Quillmarrow|1.0.15|" + u1 + "|file:///etc/passwd", TUpdateValues{"1.0.15", U1, ""}},
        {"Quillmarrow|1.0.15|" + u1 + "|javascript:alert(1)", TUpdateValues{"1.0.15", U1, ""}},
        {"Quillmarrow|1.0.15|" + u1 + "|news.html", TUpdateValues{"1.0.15", U1, ""}},
        // A news page is kept exactly as the list gives it, blanks included.
        {"Quillmarrow|1.0.15|" + u1 + "|http://x.test/our news.html ",
         TUpdateValues{"1.0.15", U1, "http://x.test/our news.html "}},
    };
    for (const ParseCase& c : cases) {
        // Every character of the values is read, as a failed check prints them.
        ASSERT_ENDS_NORMALLY(AllText(ParseUpdateList(c.body))) << c.body.toStdString();
        const std::optional<TUpdateValues> values = ParseUpdateList(c.body);
        ASSERT_EQ(values.has_value(), c.values.has_value()) << c.body.toStdString();
        if (values) {
            EXPECT_EQ(values->NewVersion, c.values->NewVersion) << c.body.toStdString();
            EXPECT_EQ(values->NewVersionURL, c.values->NewVersionURL) << c.body.toStdString();
            EXPECT_EQ(values->InfoURL, c.values->InfoURL) << c.body.toStdString();
        }
    }
}

// The one rule of the browser call and of the list's news page.
TEST(IsWebAddress, AcceptsOnlyHttpAndHttpsWithAHost)
{
    for (const char* address : {"http://www.quillmarrow.example/news.html", "HTTPS://127.0.0.1:8080/a?b=c",
                                "http://[::1]:80/", "http://x.example/a page with blanks.html ",
                                "http://x.example/?q=\"it's\";$(x)|`y`", "https://x.example/caff\u00e8"})
        EXPECT_TRUE(IsWebAddress(QString::fromUtf8(address))) << address;
    for (const char* address :
         {"", "ftp://host/x", "file:///tmp/x", "http://", "http:/x", "http:x.example", "mailto:a@b.c",
          "javascript:alert(1)", "www.quillmarrow.example", " http://x.example", "--help http://x.example",
          "http://-x.example/", "http://x example/", "http://x.example:99999/"})
        EXPECT_FALSE(IsWebAddress(address)) << address;
}

struct VersionCase {
    QString a;
    QString b;
    TVersionOrder result;
};

TEST(CompareVersions, ComparesThreeNumericParts)
{
    const std::vector<VersionCase> cases = {
        {"1.0.15", "1.0.14", TVersionOrder::Higher},
        {"1.0.14", "1.0.14", TVersionOrder::Same},
        {"1.0.9", "1.0.14", TVersionOrder::Lower},
        {"1.1", "1.0.14", TVersionOrder::Higher},
        {"2", "1.0.14", TVersionOrder::Higher},
        {"1.0", "1.0.14", TVersionOrder::Lower},
        {"1.0.14.7", "1.0.14", TVersionOrder::Same},
        {"1..1", "1.0.14", TVersionOrder::Higher},
        {"", "1.0.14", TVersionOrder::Same},
        {"1.0.14", "", TVersionOrder::Higher},
        {"", "9.9.9", TVersionOrder::Same},
        {"", "not.a.version", TVersionOrder::Same},
        {"$1.0.$E", "1.0.14", TVersionOrder::Same},
        {" 1.0.14", "1.0.14", TVersionOrder::Same},
        {"1\r\n0\r\n15", "1.0.14", TVersionOrder::Higher},
        {"-1.0.0", "0", TVersionOrder::Lower},
        {"0.0.0", "", TVersionOrder::Same},
        {"1.0.14", "1.0.2147483647", TVersionOrder::Lower},
    };
    for (const VersionCase& c : cases) {
        ASSERT_ENDS_NORMALLY(CompareVersions(c.a, c.b)) << c.a.toStdString() << " vs " << c.b.toStdString();
        EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a.toStdString() << " vs " << c.b.toStdString();
    }
}

TEST(CompareVersions, ReportsAPartThatIsNoNumber)
{
    const std::vector<std::pair<QString, std::string>> cases = {
        {"1.0.beta", "'beta' is not a valid integer value"},
        {"1.0.15 ", "'15 ' is not a valid integer value"},
        {"1.0.'15'", "''15'' is not a valid integer value"},
        // A U+0000 would end the message there: it is shown as the symbol for NUL.
        {QString::fromUtf8("1.0.15\0beta", 11), "'15\u2400beta' is not a valid integer value"},
        {QString::fromUtf8("1.\0", 3), "'\u2400' is not a valid integer value"},
    };
    for (const auto& [version, message] : cases) {
        ASSERT_ENDS_NORMALLY(CompareVersions(version, "1.0.14")) << version.toStdString();
        try {
            CompareVersions(version, "1.0.14");
            ADD_FAILURE() << "no error for " << version.toStdString();
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    EXPECT_THROW(CompareVersions("1.0.14", "1.x.0"), EConvertError);
}

TEST(StrToInt, ReadsDecimalAndHexadecimal)
{
    const std::vector<std::pair<QString, std::int32_t>> values = {
        {"0", 0},
        {"42", 42},
        {"+7", 7},
        {"-7", -7},
        {"   12", 12},
        {"007", 7},
        {"$ff", 255},
        {"x1F", 31},
        {"X10", 16},
        {"0x10", 16},
        {"0XAb", 171},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$FFFFFFFF", -1},
    };
    for (const auto& [text, value] : values)
        EXPECT_EQ(StrToInt(text), value) << text.toStdString();
    for (const char* text : {"", " ", "-", "+", "$", "0x", "1 ", "1a", "\t1", "1.5", "2147483648", "-2147483649",
                             "$100000000", "$g", "--1", "- 1", "１"})
        EXPECT_THROW(StrToInt(QString::fromUtf8(text)), EConvertError) << text;
}

}  // namespace
