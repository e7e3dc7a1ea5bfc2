// Every name reaches exactly its own file. Names on Linux are bytes; one
// that is not UTF-8 ("\xff.png", the Latin-1 "caf\xe9.png") reads in Qt as its
// lossy twin, the file whose name is the UTF-8 of U+FFFD in its place. Each
// test puts both side by side and checks that every way in (the command
// line, a drop, the dialogs) and every way out (Replace, Save As) reaches the
// file that was named, and leaves the twin alone.

#include <QLineEdit>
#include <QMimeData>
#include <QtTest>

#include "AppTestMain.h"
#include "Controls.h"
#include "DialogFileNames.h"
#include "FileNameBytes.h"
#include "FindControl.h"
#include "PictureFiles.h"
#include "MainWindowFixture.h"
#include "ModalAnswerer.h"
#include "NamedFiles.h"
#include "OptionValues.h"
#include "TImageViewer.h"
#include "TestPicture.h"

#include <QLabel>

namespace {

const QByteArray Replacement = "\xef\xbf\xbd";  // U+FFFD in UTF-8

// A name that is not UTF-8 and its lossy twin, each holding a picture of
// its own size.
struct TwinFiles {
    QString foreign;
    QString twin;
    QImage foreignPicture;
    QImage twinPicture;
};

// Makes the pair in `folder`: `name` with `byte` (not UTF-8) where the twin
// has U+FFFD.
TwinFiles MakeTwins(const QString& folder, const QByteArray& name, const QByteArray& byte)
{
    TwinFiles files{NameIn(folder, QByteArray(name).replace("#", byte)),
                    NameIn(folder, QByteArray(name).replace("#", Replacement)), TestPicture(30, 20),
                    TestPicture(50, 40)};
    if (!WriteNamedFile(files.foreign, QtPngBytes(files.foreignPicture)) ||
        !WriteNamedFile(files.twin, QtPngBytes(files.twinPicture)))
        return {};
    return files;
}

void Drop(TImageViewer* view, QMimeData* data)
{
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    QDragEnterEvent enter(centre.toPoint(), Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent drop(centre, Qt::LinkAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
}

// Brings the file `name` into the window `way` says.
void OpenBy(const QString& way, MainWindowFixture& f, const QString& name)
{
    const QByteArray bytes = FileNameBytes(name);
    if (way == "argument") {
        CommandLineArguments = {name};
        FirstPaint = true;
        f.form->FormPaint();
        return;
    }
    QMimeData data;
    if (way == "drop of a URL list")
        data.setData("text/uri-list", "file://" + bytes.toPercentEncoding("/") + "\r\n");
    else if (way == "drop of a URL as text")
        data.setData("text/plain", "file://localhost" + bytes.toPercentEncoding("/"));
    else
        data.setData("text/plain", bytes);
    Drop(Control<TImageViewer>(*f.form, "Img1"), &data);
}

const TImageViewer& View(const MainWindowFixture& f)
{
    return *Control<TImageViewer>(*f.form, "Img1");
}

// A file dialog answered with `path` typed whole into its name field.
void TypeIntoDialog(ModalAnswerer& answers, const QString& path)
{
    answers.ThenWindow<QFileDialog>([path](QFileDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog&>(dialog).accept();
    });
}

// A dialog answered as the user does who takes the proposed name.
void AcceptAsProposed(ModalAnswerer& answers, QString& proposed)
{
    answers.ThenWindow<QFileDialog>([&proposed](QFileDialog& dialog) {
        proposed = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        static_cast<QDialog&>(dialog).accept();
    });
}

}  // namespace

class TestFileNames : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { CommandLineArguments.clear(); }

    void eachWayInOpensItsOwnFile_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("name");  // "#": the byte that is not UTF-8, or U+FFFD in the twin
        QTest::addColumn<QByteArray>("byte");
        QTest::addColumn<bool>("twin");  // the twin is named, not the name that is not UTF-8
        for (const char* way : {"argument", "drop of a URL list", "drop of a URL as text", "drop of a path as text"}) {
            QTest::addRow("%s, lone byte", way) << way << QByteArray("#.png") << QByteArray("\xff") << false;
            QTest::addRow("%s, Latin-1", way) << way << QByteArray("caf#.png") << QByteArray("\xe9") << false;
            QTest::addRow("%s, the twin itself", way) << way << QByteArray("#.png") << QByteArray("\xff") << true;
        }
    }
    void eachWayInOpensItsOwnFile()
    {
        QFETCH(QString, way);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, byte);
        QFETCH(bool, twin);
        MainWindowFixture f;
        const TwinFiles files = MakeTwins(f.dir.path(), name, byte);
        QVERIFY(!files.foreign.isEmpty());
        const QString named = twin ? files.twin : files.foreign;
        ModalAnswerer answers;  // no answer: a box fails the test
        OpenBy(way, f, named);
        QCOMPARE(View(f).Bitmap(),
                 (twin ? files.twinPicture : files.foreignPicture).convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(FileNameBytes(CurrentFileName), FileNameBytes(named));
        QCOMPARE(CurrentFileExt, QString(".png"));
    }

    // Replace writes the file that the picture came from, and the twin keeps
    // every byte.
    void replaceWritesItsOwnFile_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("byte");
        QTest::newRow("lone byte") << QByteArray("#.png") << QByteArray("\xff");
        QTest::newRow("Latin-1") << QByteArray("caf#.png") << QByteArray("\xe9");
    }
    void replaceWritesItsOwnFile()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, byte);
        MainWindowFixture f;
        const TwinFiles files = MakeTwins(f.dir.path(), name, byte);
        QVERIFY(!files.foreign.isEmpty());
        const QByteArray foreignBefore = NamedFileBytes(files.foreign);
        const QByteArray twinBefore = NamedFileBytes(files.twin);
        OpenBy("argument", f, files.foreign);
        ModalAnswerer answers;
        answers.ThenBox(QMessageBox::Yes);
        f.form->MenuReplaceClick();
        QVERIFY(answers.AllAnswered());
        QCOMPARE(answers.Boxes().at(0).text, QString("Do you want to overwrite the picture?"));
        QCOMPARE(NamedFileBytes(files.twin), twinBefore);
        QVERIFY(NamedFileBytes(files.foreign) != foreignBefore);
    }

    // Save As proposes the picture's own name with its bytes; taken as
    // proposed, it is asked about only when that very name is taken, and
    // written under it.
    void saveAsKeepsTheProposedNamesBytes_data()
    {
        QTest::addColumn<QString>("taken");  // which of the two names for the copy exists
        QTest::newRow("neither") << "";
        QTest::newRow("the twin only: not asked") << "twin";
        QTest::newRow("the name itself: asked") << "name";
    }
    void saveAsKeepsTheProposedNamesBytes()
    {
        QFETCH(QString, taken);
        MainWindowFixture f;
        const TwinFiles files = MakeTwins(f.dir.path(), "caf#.png", "\xe9");
        QVERIFY(!files.foreign.isEmpty());
        const QString copy = NameIn(f.dir.path(), "caf\xe9-Transformed.png");
        const QString copyTwin = NameIn(f.dir.path(), "caf" + Replacement + "-Transformed.png");
        const QByteArray old = "an older file";
        if (!taken.isEmpty())
            QVERIFY(WriteNamedFile(taken == "twin" ? copyTwin : copy, old));
        OpenBy("argument", f, files.foreign);

        ModalAnswerer answers;
        QString proposed;
        AcceptAsProposed(answers, proposed);
        if (taken == "name")
            answers.ThenBox(QMessageBox::No);
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        QCOMPARE(FileNameBytes(proposed), QByteArray("caf\xe9-Transformed.png"));
        QCOMPARE(answers.Boxes().size(), taken == "name" ? 1u : 0u);
        if (taken == "name") {
            QCOMPARE(answers.Boxes().at(0).text, QString("File already exists. Overwrite?"));
            QCOMPARE(NamedFileBytes(copy), old);
            QVERIFY(!NamedFileExists(copyTwin));
            return;
        }
        if (taken == "twin")
            QCOMPARE(NamedFileBytes(copyTwin), old);
        else
            QVERIFY(!NamedFileExists(copyTwin));
        QVERIFY(NamedFileExists(copy));
        QCOMPARE(LoadImageFile(copy), files.foreignPicture.convertToFormat(QImage::Format_ARGB32));
    }

    // Qt lists a folder by its UTF-8 names and shows U+FFFD for what it
    // cannot decode. A name chosen in a dialog that shows U+FFFD is taken
    // only when exactly one file of its folder shows so; otherwise it is
    // refused with the files' names as far as they can be shown, and nothing
    // is opened.
    void dialogTakesOnlyTheFileThatWasShown_data()
    {
        QTest::addColumn<bool>("withForeign");  // a name that is not UTF-8 shows as the chosen one too
        QTest::newRow("the twin alone") << false;
        QTest::newRow("the twin and a name that is not UTF-8") << true;
    }
    void dialogTakesOnlyTheFileThatWasShown()
    {
        QFETCH(bool, withForeign);
        MainWindowFixture f;
        const QString twin = NameIn(f.dir.path(), Replacement + ".png");
        const QImage picture = TestPicture(50, 40);
        QVERIFY(WriteNamedFile(twin, QtPngBytes(picture)));
        if (withForeign)
            QVERIFY(WriteNamedFile(NameIn(f.dir.path(), "\xff.png"), QtPngBytes(TestPicture(30, 20))));
        ModalAnswerer answers;
        answers.ThenFile(twin);
        if (withForeign)
            answers.ThenBox(QMessageBox::Ok);
        f.form->MenuLoadImageClick();
        QVERIFY(answers.AllAnswered());
        if (!withForeign) {
            QCOMPARE(View(f).Bitmap(), picture.convertToFormat(QImage::Format_ARGB32));
            QCOMPARE(FileNameBytes(CurrentFileName), FileNameBytes(twin));
            return;
        }
        const BoxSeen& refusal = answers.Boxes().at(0);
        QCOMPARE(refusal.icon, QMessageBox::Critical);
        QVERIFY2(refusal.text.contains("\"\\xff.png\"") &&
                     refusal.text.contains("\"" + twin.mid(twin.lastIndexOf('/') + 1) + "\""),
                 qPrintable(refusal.text));
        QVERIFY(View(f).IsEmpty());
        QVERIFY(CurrentFileName.isEmpty());
    }

    // A picture in a folder whose name is not UTF-8: Save As opens in the
    // nearest folder above that Qt can list, and a name chosen through the
    // folder as Qt shows it reaches that folder, unless its twin is there too.
    void folderThatQtCannotList_data()
    {
        QTest::addColumn<bool>("twinFolder");
        QTest::newRow("alone") << false;
        QTest::newRow("beside its twin") << true;
    }
    void folderThatQtCannotList()
    {
        QFETCH(bool, twinFolder);
        MainWindowFixture f;
        const QString folder = NameIn(f.dir.path(), "caf\xe9");
        QVERIFY(MakeNamedFolder(folder));
        if (twinFolder)
            QVERIFY(MakeNamedFolder(NameIn(f.dir.path(), "caf" + Replacement)));
        const QString picture = folder + "/photo.png";
        const QString old = folder + "/old.png";
        QVERIFY(WriteNamedFile(picture, QtPngBytes(TestPicture(12, 8))));
        QVERIFY(WriteNamedFile(old, "an older file"));
        OpenBy("argument", f, picture);
        QCOMPARE(Control<QLabel>(*f.form, "Lb_ImgInfo")->text(), QString("Img Dim: 12 x 8"));

        QString startFolder;
        {
            ModalAnswerer cancel;
            cancel.ThenWindow<QFileDialog>([&startFolder](QFileDialog& dialog) {
                startFolder = dialog.directory().absolutePath();
                dialog.reject();
            });
            f.form->MenuSaveAsClick();
        }
        QCOMPARE(startFolder, QFileInfo(f.dir.path()).absoluteFilePath());

        ModalAnswerer answers;
        TypeIntoDialog(answers, f.dir.path() + "/caf" + QChar(0xFFFD) + "/old.png");
        answers.ThenBox(twinFolder ? QMessageBox::Ok : QMessageBox::No);
        f.form->MenuSaveAsClick();
        QVERIFY(answers.AllAnswered());
        if (twinFolder) {
            QCOMPARE(answers.Boxes().at(0).icon, QMessageBox::Critical);
            QVERIFY2(answers.Boxes().at(0).text.contains("\"caf\\xe9\""), qPrintable(answers.Boxes().at(0).text));
        } else {
            QCOMPARE(answers.Boxes().at(0).text, QString("File already exists. Overwrite?"));
        }
        QCOMPARE(NamedFileBytes(old), QByteArray("an older file"));
    }

    // A dialog's answer resolved step by step, each in its own folder: a
    // relative name in the current folder, a folder that is not there, two
    // names that show alike; the folder a dialog can open in; and names
    // taken, a link that points nowhere included.
    void answersResolvedInTheirOwnFolders()
    {
        QTemporaryDir dir;
        const QString foreign = NameIn(dir.path(), "caf\xff.png");
        QVERIFY(WriteNamedFile(foreign, "a picture"));
        const QString shown = QString("caf") + QChar(0xFFFD) + ".png";
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const ChosenFile relative = ResolveChosenFile(shown);
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(FileNameBytes(relative.name), QByteArray("caf\xff.png"));
        QCOMPARE(relative.problem, QString());

        const ChosenFile missing = ResolveChosenFile(NameIn(dir.path(), "missing\xfe") + "/" + shown);
        QCOMPARE(missing.name, QString());
        QVERIFY2(missing.problem.contains("names no file") && missing.problem.contains("/missing\\xfe/caf"),
                 qPrintable(missing.problem));

        QVERIFY(WriteNamedFile(NameIn(dir.path(), "caf\xfe.png"), "another picture"));
        const ChosenFile alike = ResolveChosenFile(dir.path() + "/" + shown);
        QCOMPARE(alike.name, QString());
        const QString listed = alike.problem;
        QVERIFY2(listed.contains("any of 2 files") && listed.contains("\"caf\\xfe.png\"") &&
                     listed.contains("\"caf\\xff.png\"") && listed.contains(".png\", \"caf"),
                 qPrintable(listed));

        // A held name with both U+FFFD and a byte that is not UTF-8 is taken as it stands.
        const QString held = NameIn(dir.path(), "\xef\xbf\xbd\xff.png");
        QVERIFY(WriteNamedFile(held, "a third picture"));
        QCOMPARE(ResolveChosenFile(held).name, held);

        const QString deep = NameIn(dir.path(), "a\xff") + "/" + FileNameFromBytes("b\xfe") + "/c";
        QCOMPARE(FolderForDialog(deep), dir.path());
        QCOMPARE(FolderForDialog(FileNameFromBytes("/\xff")), QString("/"));

        QVERIFY(NameTaken(foreign));
        QVERIFY(!NameTaken(NameIn(dir.path(), "caf\xfd.png")));
        const QString dangling = dir.path() + "/dangling.png";
        QVERIFY(QFile::link(dir.path() + "/nowhere.png", dangling));
        QVERIFY(NameTaken(dangling));
    }

    // Messages show a name that is not UTF-8 as far as it can be shown.
    void messagesShowTheName()
    {
        MainWindowFixture f;
        const QString broken = NameIn(f.dir.path(), "\xfe.png");
        QVERIFY(WriteNamedFile(broken, "\x89PNG\r\n\x1a\n but nothing more"));
        ModalAnswerer answers;
        answers.ThenBox(QMessageBox::Ok);
        OpenBy("drop of a path as text", f, broken);
        QVERIFY(answers.AllAnswered());
        QVERIFY2(answers.Boxes().at(0).text.startsWith(
                     QString("Cannot read the picture \"%1/\\xfe.png\": ").arg(f.dir.path())),
                 qPrintable(answers.Boxes().at(0).text));
    }
};

QM_APP_TEST_MAIN(TestFileNames)
#include "test_file_names.moc"
