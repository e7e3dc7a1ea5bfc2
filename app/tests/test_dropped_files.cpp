// The path a drop hands to the main window, from the data as real drag
// sources send it: file managers a list of file URLs, often with the same URL
// as plain text; editors a path as text; browsers web addresses. The files
// exist, so a decoded path is seen to name the file on disk.

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "AppTestMain.h"
#include "TImageViewer.h"

namespace {

const QString Placeholder = QStringLiteral("{dir}");
const QString Blanks = QStringLiteral("My photo \u00e8.png");

// The data of one drag as its source sends it, with {dir} for the folder.
struct DragData {
    QByteArray uriList;    // text/uri-list; none when null
    QByteArray plainText;  // none when null
    QString textFormat = QStringLiteral("text/plain");
};

}  // namespace

Q_DECLARE_METATYPE(DragData)

class TestDroppedFiles : public QObject {
    Q_OBJECT

private slots:
    void sourcesAsTheySendThem_data()
    {
        QTest::addColumn<DragData>("drag");
        QTest::addColumn<QString>("opened");  // file name; empty: the drop names no local file
        const QByteArray photo = "file://{dir}/photo.png";
        const QByteArray encoded = "file://{dir}/My%20photo%20%C3%A8.png";
        const QByteArray web = "https://example.invalid/photo.png";
        QTest::newRow("URL list alone") << DragData{photo + "\r\n", {}} << "photo.png";
        QTest::newRow("URL list and the URL as text") << DragData{photo + "\r\n", photo} << "photo.png";
        QTest::newRow("URL list, GTK's UTF-8 text")
            << DragData{encoded + "\r\n", encoded, "text/plain;charset=utf-8"} << Blanks;
        QTest::newRow("path as text") << DragData{{}, "{dir}/photo.png"} << "photo.png";
        QTest::newRow("path with blanks and non-ASCII as text")
            << DragData{{}, Blanks.toUtf8().prepend("{dir}/")} << Blanks;
        QTest::newRow("text URL, %20 and non-ASCII encoded") << DragData{{}, encoded} << Blanks;
        QTest::newRow("text URL, raw, with a line break")
            << DragData{{}, "file://{dir}/" + Blanks.toUtf8() + "\r\n"} << Blanks;
        QTest::newRow("file URL of localhost") << DragData{"file://localhost{dir}/photo.png\r\n", {}} << "photo.png";
        QTest::newRow("two files: the first")
            << DragData{"file://{dir}/second.png\r\n" + photo + "\r\n", {}} << "second.png";
        QTest::newRow("web address before a file") << DragData{web + "\r\n" + photo + "\r\n", web} << "photo.png";
        QTest::newRow("web address, list and text") << DragData{web + "\r\n", web} << "";
        QTest::newRow("web address as text") << DragData{{}, web} << "";
        QTest::newRow("file of another machine") << DragData{"file://elsewhere{dir}/photo.png\r\n", {}} << "";
        QTest::newRow("file of another machine as text") << DragData{{}, "file://elsewhere{dir}/photo.png"} << "";
        QTest::newRow("two file URLs as text: the first")
            << DragData{{}, "file://{dir}/second.png\r\n" + photo + "\r\n"} << "second.png";
        QTest::newRow("path through a folder whose name ends in a colon")
            << DragData{{}, "{dir}/a://photo.png"} << "a://photo.png";
        QTest::newRow("file of localhost as text") << DragData{{}, "file://localhost{dir}/photo.png"} << "photo.png";
        QTest::newRow("URL list with a comment")
            << DragData{"# from a file manager\r\n" + photo + "\r\n", {}} << "photo.png";
        QTest::newRow("file URL with one slash") << DragData{"file:{dir}/photo.png\r\n", {}} << "photo.png";
        QTest::newRow("file URL with a fragment") << DragData{photo + "#top\r\n", {}} << "photo.png";
        QTest::newRow("NUL byte encoded in a URL: names no file")
            << DragData{"file://{dir}/photo.png%00.gif\r\n", {}} << "";
        QTest::newRow("several items, none a file")
            << DragData{"mailto:a@b.example\r\nhttps://example.invalid/\r\n", {}} << "";
    }
    void sourcesAsTheySendThem()
    {
        QFETCH(DragData, drag);
        QFETCH(QString, opened);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a:")));
        for (const QString& name :
             {QStringLiteral("photo.png"), QStringLiteral("second.png"), Blanks, QStringLiteral("a:/photo.png")})
            QVERIFY(QFile(dir.filePath(name)).open(QIODevice::WriteOnly));
        const QByteArray folder = QFile::encodeName(dir.path());
        QMimeData data;
        if (!drag.uriList.isNull())
            data.setData("text/uri-list", drag.uriList.replace(Placeholder.toUtf8(), folder));
        if (!drag.plainText.isNull())
            data.setData(drag.textFormat, drag.plainText.replace(Placeholder.toUtf8(), folder));

        const QString path = TImageViewer::DroppedPath(&data);
        QCOMPARE(path, opened.isEmpty() ? QString() : dir.filePath(opened));
        QVERIFY(path.isEmpty() || QFile::exists(path));
    }

    // A drop is taken as a link, whatever the source proposed: a source
    // told that its file was moved would delete it.
    void aDropIsALinkNeverAMove()
    {
        TImageViewer view;
        view.resize(40, 30);
        QMimeData data;
        data.setText(QStringLiteral("/nowhere/photo.png"));
        QStringList announced;
        connect(&view, &TImageViewer::FileDropped, [&announced](const QString& path) { announced << path; });
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(QPoint(5, 5), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QDropEvent drop(QPointF(5, 5), offered, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);  // what a file manager proposes when told to move
        QApplication::sendEvent(&view, &drop);
        QCOMPARE(drop.dropAction(), Qt::LinkAction);
        QCOMPARE(announced, QStringList{QStringLiteral("/nowhere/photo.png")});
    }
};

QM_APP_TEST_MAIN(TestDroppedFiles)

#include "test_dropped_files.moc"
