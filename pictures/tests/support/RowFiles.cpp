/*
 * Turns the current data row of a QtTest table into a file in a temporary folder, and checks the
 * refusal that opening it meets. WriteRowFile fetches the row's name and content, OpeningRefusal
 * catches the ImageCodecError that LoadImageFile throws, and CheckOpeningRefused compares that
 * refusal with the expected one. The QFETCH calls need a current data row, so these run only
 * inside a data-driven test.
 */
#include "RowFiles.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "ImageCodecError.h"
#include "PictureFiles.h"
#include "TestFiles.h"

char* toString(const Refusal& refusal)
{
    // QCOMPARE of two Refusals shows each side this way, all three numbers included.
    return QTest::toString(QString("%1 (reason %2; numbers %3, %4, %5)")
                               .arg(RefusalText(refusal))
                               .arg(int(refusal.reason))
                               .arg(refusal.numbers[0])
                               .arg(refusal.numbers[1])
                               .arg(refusal.numbers[2]));
}

QString WriteRowFile(const QTemporaryDir& dir)
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = dir.filePath(name);
    // The caller verifies the path is not empty before opening it.
    return WriteFileBytes(path, content) ? path : QString();
}

std::optional<Refusal> OpeningRefusal(const QString& path)
{
    try {
        // The picture is dropped: only whether loading throws matters here.
        LoadImageFile(path);
        return std::nullopt;
    } catch (const ImageCodecError& error) {
        return error.Why();
    }
}

namespace {

// `expected` with the words of `refusal` where they start as its own words
// before a closing "…" do.
Refusal WithWordsStarting(const Refusal& expected, const Refusal& refusal)
{
    const QString ellipsis = QStringLiteral("…");
    if (!expected.words.endsWith(ellipsis))
        return expected;
    // Expected "Bad data…" against "Bad data at 12" matches "Bad data", so the words become "Bad
    // data at 12" and only the reason and numbers can differ.
    if (!refusal.words.startsWith(expected.words.chopped(ellipsis.size())))
        return expected;
    Refusal matched = expected;
    matched.words = refusal.words;
    return matched;
}

}  // namespace

void CheckOpeningRefused(const QString& path, const Refusal& expected)
{
    const std::optional<Refusal> refusal = OpeningRefusal(path);
    // QVERIFY2 returns on failure, so an empty refusal is never dereferenced below.
    QVERIFY2(refusal, "the file opened");
    QCOMPARE(*refusal, WithWordsStarting(expected, *refusal));
}

void CheckRowFileRefusedFor()
{
    QFETCH(Refusal, reason);
    QTemporaryDir dir;
    const QString path = WriteRowFile(dir);
    QVERIFY(!path.isEmpty());
    CheckOpeningRefused(path, reason);
}
