#include "RowFiles.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "ImageCodecError.h"
#include "PictureFiles.h"
#include "TestFiles.h"

QString WriteRowFile(const QTemporaryDir& dir)
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = dir.filePath(name);
    return WriteFileBytes(path, content) ? path : QString();
}

QString Refusal(const QString& path, const QString& reason)
{
    return QString("Cannot read the picture \"%1\": %2").arg(path, reason);
}

QString OpeningAnswer(const QString& path)
{
    try {
        const QImage loaded = LoadImageFile(path);
        return QString("opened as a %1 x %2 picture").arg(loaded.width()).arg(loaded.height());
    } catch (const ImageCodecError& error) {
        return QString::fromStdString(error.what());
    }
}

void CheckRowFileRefused()
{
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = WriteRowFile(dir);
    QVERIFY(!path.isEmpty());
    const QString answer = OpeningAnswer(path);
    QVERIFY2(answer.startsWith(Refusal(path, reason)), qPrintable(answer));
}
