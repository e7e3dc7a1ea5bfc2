// The main window: its menus, tool bar, timers and views, the command state
// that SetMenu sets, the minimum size, the information box and Exit.

#include "AppTestMain.h"
#include "ModalAnswerer.h"
#include "OptionValues.h"

#include "About.h"
#include "Controls.h"
#include "GetPassword.h"
#include "GetPasswordDecode.h"
#include "StartUp.h"
#include "TImageViewer.h"
#include "TTimer.h"
#include "ZazavAredideForm.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>

namespace {

enum class Lock { Hidden, Closed, Open };

QStringList EnabledCommands(const TZazavAredideForm& w)
{
    const QList<QPair<QAction*, QString>> items = {
        {w.MenuLoadImage, "Load Image"}, {w.MenuPaste, "Paste"},       {w.MenuReplace, "Replace"},
        {w.MenuSaveAs, "Save As"},       {w.MenuClear, "Clear"},       {w.MenuEncoding, "Encoding"},
        {w.MenuDecoding, "Decoding"},    {w.MenuEncode->menuAction(), "Transform"}};
    QStringList enabled;
    for (const auto& [item, name] : items)
        if (item->isEnabled())
            enabled << name;
    return enabled;
}

// The buttons shown after SB_Info, from left to right.
QList<TSpeedButton*> LeftGroup(const TZazavAredideForm& w)
{
    QList<TSpeedButton*> shown;
    for (TSpeedButton* b : {w.SB_LoadImage, w.SB_Paste, w.SB_SaveAs, w.SB_Replace, w.SB_Clear})
        if (b->isVisibleTo(w.ToolBar1))
            shown << b;
    std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return shown;
}

Lock LockShown(const TZazavAredideForm& w)
{
    if (!w.SB_EncDec->isVisibleTo(w.ToolBar1))
        return Lock::Hidden;
    const bool open = w.Image3->isVisibleTo(w.SB_EncDec), closed = w.Image4->isVisibleTo(w.SB_EncDec);
    if (open == closed)
        return Lock::Hidden;  // neither or both: not a state SetMenu may leave
    return open ? Lock::Open : Lock::Closed;
}

// A plain grey picture in the view, with the commands of a shown picture.
void ShowPicture(TZazavAredideForm& w, bool encoded)
{
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(0xFF808080u);
    w.Img1->SetBitmap(picture);
    SetMenu(1, encoded, false, false);
}

} // namespace

Q_DECLARE_METATYPE(Lock)

class TestMainWindow : public QObject {
    Q_OBJECT
    TZazavAredideForm* w = nullptr;

private slots:
    void init()
    {
        MainUnitInitialization();
        w = new TZazavAredideForm();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    void cleanup()
    {
        delete w;
        DestroyWindows();
    }

    void menusAndToolBarAtStart()
    {
        QCOMPARE(w->windowTitle(), QStringLiteral("Quillmarrow"));
        QStringList entries;
        for (QAction* entry : w->menuBar()->actions())
            entries << entry->text();
        QCOMPARE(entries, (QStringList{"Quillmarrow", "FileMenu", "Transform", "Cerca"}));
        const auto captions = [](QMenu* menu) {
            QStringList items;
            for (QAction* item : menu->actions())
                items << item->text();
            return items;
        };
        QCOMPARE(captions(w->Quillmarrow), (QStringList{"Info", "Exit"}));
        QCOMPARE(captions(w->FileMenu), (QStringList{"Load Image", "Paste", "Replace", "Save As", "Clear"}));
        QCOMPARE(captions(w->MenuEncode), (QStringList{"Encoding", "Decoding"}));
        QVERIFY(w->MenuFinto->actions().isEmpty());
        QVERIFY(w->MenuFinto->menuAction()->isVisible());

        QCOMPARE(EnabledCommands(*w), (QStringList{"Load Image", "Paste"}));
        QVERIFY(w->Info->isEnabled() && w->MenuExit->isEnabled() && w->FileMenu->menuAction()->isEnabled());
        QCOMPARE(LeftGroup(*w), (QList<TSpeedButton*>{w->SB_LoadImage, w->SB_Paste}));
        QCOMPARE(w->SB_LoadImage->x(), 34);
        QCOMPARE(w->SB_Paste->x(), 68);
        QCOMPARE(LockShown(*w), Lock::Hidden);
        QVERIFY(w->SB_Info->isVisible() && w->SB_UpdateDisp->isVisible());
        QVERIFY(!w->Image9->isVisibleTo(w->SB_UpdateDisp) && !w->Image10->isVisibleTo(w->SB_UpdateDisp));
        QCOMPARE(w->ToolBar1->height(), 32);
        QCOMPARE(w->ToolBar1->y() + w->ToolBar1->height(), w->ScrollBox1->y());
        QCOMPARE(w->StatusBar1->height(), 22);
        QVERIFY(w->Lb_ImgInfo->text().isEmpty());
        QCOMPARE(w->Lb_ImgInfo->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(w->ScrollBox1->widget(), static_cast<QWidget*>(w->Img1));
        QVERIFY(w->Img1->IsEmpty());
        QVERIFY(w->OpenDialog->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(w->SaveImgDialog->testOption(QFileDialog::DontUseNativeDialog));
    }

    void buttonsCarryHintAndIcon_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("icon");
        QTest::newRow("info") << "SB_Info" << "Info" << "Image1";
        QTest::newRow("load") << "SB_LoadImage" << "Load immage" << "Image5";
        QTest::newRow("paste") << "SB_Paste" << "Paste immage" << "Image6";
        QTest::newRow("save as") << "SB_SaveAs" << "Save as" << "Image8";
        QTest::newRow("replace") << "SB_Replace" << "Replace" << "Image7";
        QTest::newRow("clear") << "SB_Clear" << "Clear" << "Image2";
        QTest::newRow("open padlock") << "SB_EncDec" << "Decode immage" << "Image3";
        QTest::newRow("closed padlock") << "SB_EncDec" << "Decode immage" << "Image4";
        QTest::newRow("news") << "SB_UpdateDisp" << "News available" << "Image9";
        QTest::newRow("news faded") << "SB_UpdateDisp" << "News available" << "Image10";
    }
    void buttonsCarryHintAndIcon()
    {
        QFETCH(QString, button);
        QFETCH(QString, hint);
        QFETCH(QString, icon);
        const std::map<QString, TSpeedButton*> buttons = {
            {"SB_Info", w->SB_Info},     {"SB_LoadImage", w->SB_LoadImage}, {"SB_Paste", w->SB_Paste},
            {"SB_SaveAs", w->SB_SaveAs}, {"SB_Replace", w->SB_Replace},     {"SB_Clear", w->SB_Clear},
            {"SB_EncDec", w->SB_EncDec}, {"SB_UpdateDisp", w->SB_UpdateDisp}};
        const std::map<QString, TImage*> icons = {
            {"Image1", w->Image1}, {"Image2", w->Image2}, {"Image3", w->Image3}, {"Image4", w->Image4},
            {"Image5", w->Image5}, {"Image6", w->Image6}, {"Image7", w->Image7}, {"Image8", w->Image8},
            {"Image9", w->Image9}, {"Image10", w->Image10}};
        TSpeedButton* b = buttons.at(button);
        TImage* i = icons.at(icon);
        QCOMPARE(b->toolTip(), hint);
        QCOMPARE(b->size(), QSize(32, 32));
        QCOMPARE(i->parentWidget(), static_cast<QWidget*>(b));
        QCOMPARE(i->geometry(), b->rect());
        QCOMPARE(i->Picture().size(), QSize(64, 64));
        QCOMPARE(w->Image1->toolTip(), QStringLiteral("Info Form"));
    }

    void everyPictureDiffers()
    {
        const QList<TImage*> icons = {w->Image1, w->Image2, w->Image3, w->Image4, w->Image5,
                                      w->Image6, w->Image7, w->Image8, w->Image9, w->Image10};
        for (int a = 0; a < icons.size(); ++a)
            for (int b = a + 1; b < icons.size(); ++b)
                QVERIFY2(icons[a]->Picture() != icons[b]->Picture(), qPrintable(QString("Image %1 and %2").arg(a).arg(b)));
    }

    void timersAtStart()
    {
        QCOMPARE(w->TimerShowMesage->Interval(), 2000);
        QVERIFY(w->TimerShowMesage->Enabled());
        QCOMPARE(w->TimerBlink->Interval(), 300);
        QVERIFY(!w->TimerBlink->Enabled());
        QCOMPARE(w->TimerVisualizzazione->Interval(), 0);
        QVERIFY(!w->TimerVisualizzazione->IsCounting());
    }

    void setMenuStates_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("encoded");
        QTest::addColumn<bool>("noSave");
        QTest::addColumn<bool>("noReplace");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("leftGroup");
        QTest::addColumn<Lock>("lock");
        const QStringList empty{"Load Image", "Paste"};
        const QStringList loadPaste{"SB_LoadImage", "SB_Paste"};
        QTest::newRow("empty view") << 0 << false << false << false << empty << loadPaste << Lock::Hidden;
        QTest::newRow("empty view, flags on") << 0 << true << true << true << empty << loadPaste << Lock::Hidden;
        QTest::newRow("plain picture") << 1 << false << false << false
                                       << QStringList{"Replace", "Save As", "Clear", "Encoding", "Transform"}
                                       << QStringList{"SB_SaveAs", "SB_Replace", "SB_Clear"} << Lock::Closed;
        QTest::newRow("pasted plain picture") << 1 << false << false << true
                                              << QStringList{"Save As", "Clear", "Encoding", "Transform"}
                                              << QStringList{"SB_SaveAs", "SB_Clear"} << Lock::Closed;
        QTest::newRow("encoded picture") << 1 << true << false << false
                                         << QStringList{"Replace", "Save As", "Clear", "Decoding", "Transform"}
                                         << QStringList{"SB_SaveAs", "SB_Replace", "SB_Clear"} << Lock::Open;
        QTest::newRow("pasted encoded picture") << 1 << true << false << true
                                                << QStringList{"Save As", "Clear", "Decoding", "Transform"}
                                                << QStringList{"SB_SaveAs", "SB_Clear"} << Lock::Open;
        QTest::newRow("encoded, no save") << 1 << true << true << false
                                          << QStringList{"Clear", "Decoding", "Transform"}
                                          << QStringList{"SB_Clear"} << Lock::Open;
        QTest::newRow("encoded, no save, pasted") << 1 << true << true << true
                                                  << QStringList{"Clear", "Decoding", "Transform"}
                                                  << QStringList{"SB_Clear"} << Lock::Open;
        QTest::newRow("decoded, no save") << 1 << false << true << false << QStringList{"Clear", "Transform"}
                                          << QStringList{"SB_Clear"} << Lock::Hidden;
        QTest::newRow("decoded, no save, pasted") << 1 << false << true << true << QStringList{"Clear", "Transform"}
                                                  << QStringList{"SB_Clear"} << Lock::Hidden;
    }
    void setMenuStates()
    {
        QFETCH(int, mode);
        QFETCH(bool, encoded);
        QFETCH(bool, noSave);
        QFETCH(bool, noReplace);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, leftGroup);
        QFETCH(Lock, lock);
        // From the opposite state, so that every setting is really made.
        if (mode == 0)
            SetMenu(1, !encoded, false, false);
        else
            SetMenu(0, false, false, false);
        SetMenu(std::uint8_t(mode), encoded, noSave, noReplace);

        QCOMPARE(EnabledCommands(*w), enabled);
        QVERIFY(w->Info->isEnabled() && w->MenuExit->isEnabled() && w->FileMenu->menuAction()->isEnabled());
        QStringList shown;
        int x = 34;
        for (TSpeedButton* b : LeftGroup(*w)) {
            shown << b->objectName();
            QCOMPARE(b->x(), x);  // gap 2, hidden buttons take no room
            QCOMPARE(b->y(), 0);
            x += 34;
        }
        QCOMPARE(shown, leftGroup);
        QCOMPARE(LockShown(*w), lock);
        QCOMPARE(w->SB_Info->x(), 0);
        QVERIFY(w->SB_Info->isVisible() && w->SB_UpdateDisp->isVisible());
        QCOMPARE(w->SB_UpdateDisp->x(), w->ToolBar1->width() - 32);
        QCOMPARE(w->SB_EncDec->x(), w->ToolBar1->width() - 66);
    }

    void setMenuIgnoresOtherModes()
    {
        SetMenu(1, true, false, false);
        const QStringList before = EnabledCommands(*w);
        const auto group = LeftGroup(*w);
        SetMenu(2, false, true, true);
        SetMenu(255, false, false, false);
        QCOMPARE(EnabledCommands(*w), before);
        QCOMPARE(LeftGroup(*w), group);
        QCOMPARE(LockShown(*w), Lock::Open);
    }

    void rightGroupFollowsTheWidth()
    {
        SetMenu(1, false, false, false);
        for (int width : {300, 900, 551}) {
            w->resize(width, 400);
            QTRY_COMPARE(w->ToolBar1->width(), width);
            QCOMPARE(w->SB_UpdateDisp->x(), width - 32);
            QCOMPARE(w->SB_EncDec->x(), width - 66);
        }
    }

    void minimumClientSize_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("narrow") << QSize(150, 300) << QSize(200, 300);
        QTest::newRow("low") << QSize(300, 150) << QSize(300, 200);
        QTest::newRow("both") << QSize(10, 20) << QSize(200, 200);
        QTest::newRow("at the limit") << QSize(200, 200) << QSize(200, 200);
        QTest::newRow("large") << QSize(800, 700) << QSize(800, 700);
    }
    void minimumClientSize()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, kept);
        w->resize(asked);
        QTRY_COMPARE(w->size(), kept);
    }

    void mostraMessaggioShowsAnInformationBox()
    {
        ModalAnswerer answers;
        answers.ThenBox(QMessageBox::Ok);
        w->MostraMessaggio(QStringLiteral("No image to paste."));
        QVERIFY(answers.AllAnswered());
        QCOMPARE(answers.Boxes().size(), std::size_t(1));
        const BoxSeen& box = answers.Boxes().at(0);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.text, QStringLiteral("No image to paste."));
        QCOMPARE(box.buttonCount, 1);
    }

    // Info from the menu, the button and its icon: the about box, modal.
    void infoOpensTheAboutBoxModally_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("menu item") << 0;
        QTest::newRow("tool button") << 1;
        QTest::newRow("icon") << 2;
    }
    void infoOpensTheAboutBoxModally()
    {
        QFETCH(int, way);
        bool modalAbout = false;
        ModalAnswerer answers;
        answers.Then([&](QWidget* modal) {
            modalAbout = modal == FrAbout;
            modal->close();
        });
        if (way == 0)
            w->Info->trigger();
        else if (way == 1)
            w->SB_Info->click();
        else
            QTest::mouseClick(w->Image1, Qt::LeftButton);
        QVERIFY(modalAbout);
        QVERIFY(FrAbout && !FrAbout->isVisible());
        QCOMPARE(AboutAutoCloseMs, 0);
    }

    // Clear through each of its bindings: the menu item, the tool button's
    // icon and the viewing-time timer.
    void clearBindings_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("menu item") << 0;
        QTest::newRow("tool button icon") << 1;
        QTest::newRow("viewing time") << 2;
    }
    void clearBindings()
    {
        QFETCH(int, way);
        ShowPicture(*w, false);
        if (way == 0)
            w->MenuClear->trigger();
        else if (way == 1)
            QTest::mouseClick(w->Image2, Qt::LeftButton);
        else
            w->TimerVisualizzazione->SetInterval(1);
        QTRY_VERIFY(w->Img1->IsEmpty());
        QCOMPARE(EnabledCommands(*w), (QStringList{"Load Image", "Paste"}));
    }

    // The padlock that SetMenu shows decides the command; the button itself
    // decodes. Each opens its password dialog, closed here without a password.
    void padlockBindings_data()
    {
        QTest::addColumn<bool>("encoded");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("operation");
        QTest::newRow("open padlock") << true << 0 << "TGetPasswordDecode_Form" << int(u'D');
        QTest::newRow("closed padlock") << false << 0 << "TFGetPassword" << int(u'C');
        QTest::newRow("button") << true << 1 << "TGetPasswordDecode_Form" << int(u'D');
    }
    void padlockBindings()
    {
        QFETCH(bool, encoded);
        QFETCH(int, target);
        QFETCH(QString, dialog);
        QFETCH(int, operation);
        AdoptWindow(new TGetPasswordDecode_Form());  // created at start in the program
        ShowPicture(*w, encoded);
        QString shown;
        ModalAnswerer answers;
        answers.Then([&shown](QWidget* modal) {
            shown = modal->metaObject()->className();
            modal->close();
        });
        if (target == 1)
            w->SB_EncDec->click();
        else
            QTest::mouseClick(encoded ? w->Image3 : w->Image4, Qt::LeftButton);
        QCOMPARE(shown, dialog);
        QCOMPARE(int(RequestedOperation), operation);
        QVERIFY(!w->RunUnderWay());
    }

    // The Encoding command shows a dialog of its own, made on its first use
    // and kept for the next; the one made at start is never shown.
    void encodingShowsItsOwnDialog()
    {
        auto* madeAtStart = new TFGetPassword();
        AdoptWindow(madeAtStart);
        ShowPicture(*w, false);
        QList<QWidget*> shown;
        for (int command = 0; command < 2; ++command) {
            ModalAnswerer answers;  // the same dialog shows again: a fresh answerer sees it
            answers.Then([&shown](QWidget* modal) {
                shown << modal;
                modal->close();
            });
            w->MenuEncodingClick();
        }
        QCOMPARE(shown.size(), 2);
        QVERIFY(qobject_cast<TFGetPassword*>(shown.at(0)));
        QVERIFY(shown.at(0) != madeAtStart);
        QCOMPARE(shown.at(1), shown.at(0));
    }

    void exitClosesTheWindow()
    {
        w->MenuExit->trigger();
        QVERIFY(!w->isVisible());
    }
};

QM_APP_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
