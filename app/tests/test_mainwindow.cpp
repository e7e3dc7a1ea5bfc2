// The main window: its menus, tool bar, timers and views, the command state
// that SetMenu sets, the minimum size, the information box and Exit.

#include "FindControl.h"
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
#include "TimerChecks.h"
#include "ZazavAredideForm.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>

namespace {

// The padlock button as shown: hidden, with one padlock, or in a state that
// SetMenu may never leave (shown empty, or with both padlocks).
enum class Lock { Hidden, Closed, Open, Empty, Both };

// How a failed comparison names a state.
char* toString(Lock lock)
{
    // QTest takes over the returned string and frees it with delete[], so a copy is made with
    // qstrdup. The index follows the enum's order, so names must be kept in step with Lock.
    static const char* const names[] = {"hidden", "closed padlock", "open padlock", "shown empty", "both padlocks"};
    return qstrdup(names[int(lock)]);
}

// Gives the names of the enabled commands, always in this fixed order, so a comparison with an
// expected list also checks that order. "Transform" is the enabled state of MenuEncode's own menu
// entry, not of any item inside it.
QStringList EnabledCommands(const TZazavAredideForm& w)
{
    const QList<QPair<QAction*, QString>> items = {{Control<QAction>(w, "MenuLoadImage"), "Load Image"},
                                                   {Control<QAction>(w, "MenuPaste"), "Paste"},
                                                   {Control<QAction>(w, "MenuReplace"), "Replace"},
                                                   {Control<QAction>(w, "MenuSaveAs"), "Save As"},
                                                   {Control<QAction>(w, "MenuClear"), "Clear"},
                                                   {Control<QAction>(w, "MenuEncoding"), "Encoding"},
                                                   {Control<QAction>(w, "MenuDecoding"), "Decoding"},
                                                   {Control<QMenu>(w, "MenuEncode")->menuAction(), "Transform"}};
    QStringList enabled;
    for (const auto& [item, name] : items)
        if (item->isEnabled())
            enabled << name;
    return enabled;
}

// The buttons shown after SB_Info, from left to right.
QList<TSpeedButton*> LeftGroup(const TZazavAredideForm& w)
{
    // Visibility is measured against ToolBar1 rather than the screen, so a button counts as shown
    // even when the window itself is hidden.
    QList<TSpeedButton*> shown;
    for (TSpeedButton* b : {Control<TSpeedButton>(w, "SB_LoadImage"), Control<TSpeedButton>(w, "SB_Paste"),
                            Control<TSpeedButton>(w, "SB_SaveAs"), Control<TSpeedButton>(w, "SB_Replace"),
                            Control<TSpeedButton>(w, "SB_Clear")})
        if (b->isVisibleTo(Control<QWidget>(w, "ToolBar1")))
            shown << b;
    // The list is sorted by x so that it follows the order on screen; the order of the list above
    // does not.
    std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return shown;
}

// A hidden SB_EncDec gives Hidden whatever its icons are. When it is shown, Image3 alone gives
// Open and Image4 alone gives Closed; both or neither give Both or Empty, the states SetMenu
// should never produce.
Lock LockShown(const TZazavAredideForm& w)
{
    if (!Control<TSpeedButton>(w, "SB_EncDec")->isVisibleTo(Control<QWidget>(w, "ToolBar1")))
        return Lock::Hidden;
    const bool open = Control<TImage>(w, "Image3")->isVisibleTo(Control<TSpeedButton>(w, "SB_EncDec")),
               closed = Control<TImage>(w, "Image4")->isVisibleTo(Control<TSpeedButton>(w, "SB_EncDec"));
    if (open == closed)
        return open ? Lock::Both : Lock::Empty;
    return open ? Lock::Open : Lock::Closed;
}

// A plain grey picture in the view, with the commands of a shown picture.
void ShowPicture(TZazavAredideForm& w, bool encoded)
{
    // A 20 x 10 opaque grey picture is enough to leave the view non-empty.
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(0xFF808080u);
    Control<TImageViewer>(w, "Img1")->SetBitmap(picture);
    // SetMenu is called without a form, so it works on the one window the test created; noSave and
    // noReplace are both off.
    SetMenu(TMenuMode::PictureShown, encoded, false, false);
}

}  // namespace

// Registers Lock as a metatype so it can be a column of the QTest data tables, as in
// setMenuStates_data.
Q_DECLARE_METATYPE(Lock)

class TestMainWindow : public QObject {
    Q_OBJECT
    TZazavAredideForm* form_ = nullptr;

private slots:
    // Runs before each test. Each one gets a fresh window from MainUnitInitialization, and the
    // wait for exposure lets the layout settle so that geometry checks see real positions.
    void init()
    {
        MainUnitInitialization();
        form_ = new TZazavAredideForm();
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_));
    }
    void cleanup()
    {
        delete form_;  // with the dialogs that its commands made
    }

    void menusAndToolBarAtStart()
    {
        QCOMPARE(form_->windowTitle(), QStringLiteral("Quillmarrow"));
        QStringList entries;
        for (QAction* entry : form_->menuBar()->actions())
            entries << entry->text();
        // The menu bar's entries by their text, in order.
        QCOMPARE(entries, (QStringList{"Quillmarrow", "FileMenu", "Transform", "Cerca"}));
        const auto captions = [](QMenu* menu) {
            QStringList items;
            for (QAction* item : menu->actions())
                items << item->text();
            return items;
        };
        QCOMPARE(captions(Control<QMenu>(*form_, "Quillmarrow")), (QStringList{"Info", "Exit"}));
        QCOMPARE(captions(Control<QMenu>(*form_, "FileMenu")),
                 (QStringList{"Load Image", "Paste", "Replace", "Save As", "Clear"}));
        QCOMPARE(captions(Control<QMenu>(*form_, "MenuEncode")), (QStringList{"Encoding", "Decoding"}));
        // The fourth menu has no items, yet its entry on the menu bar is still shown.
        QVERIFY(Control<QMenu>(*form_, "MenuFinto")->actions().isEmpty());
        QVERIFY(Control<QMenu>(*form_, "MenuFinto")->menuAction()->isVisible());

        // At start only Load Image and Paste are enabled. Info, Exit and the file menu itself are
        // checked apart because EnabledCommands does not cover them.
        QCOMPARE(EnabledCommands(*form_), (QStringList{"Load Image", "Paste"}));
        QVERIFY(Control<QAction>(*form_, "Info")->isEnabled() && Control<QAction>(*form_, "MenuExit")->isEnabled() &&
                Control<QMenu>(*form_, "FileMenu")->menuAction()->isEnabled());
        QCOMPARE(LeftGroup(*form_), (QList<TSpeedButton*>{Control<TSpeedButton>(*form_, "SB_LoadImage"),
                                                          Control<TSpeedButton>(*form_, "SB_Paste")}));
        // SB_Info is at x 0 and 32 wide, so with a gap of 2 the first button of the left group
        // sits at 34 and the next at 68.
        QCOMPARE(Control<TSpeedButton>(*form_, "SB_LoadImage")->x(), 34);
        QCOMPARE(Control<TSpeedButton>(*form_, "SB_Paste")->x(), 68);
        QCOMPARE(LockShown(*form_), Lock::Hidden);
        QVERIFY(Control<TSpeedButton>(*form_, "SB_Info")->isVisible() &&
                Control<TSpeedButton>(*form_, "SB_UpdateDisp")->isVisible());
        QVERIFY(!Control<TImage>(*form_, "Image9")->isVisibleTo(Control<TSpeedButton>(*form_, "SB_UpdateDisp")) &&
                !Control<TImage>(*form_, "Image10")->isVisibleTo(Control<TSpeedButton>(*form_, "SB_UpdateDisp")));
        QCOMPARE(Control<QWidget>(*form_, "ToolBar1")->height(), 32);
        // The scroll area begins exactly where the 32-high tool bar ends, with no gap between
        // them.
        QCOMPARE(Control<QWidget>(*form_, "ToolBar1")->y() + Control<QWidget>(*form_, "ToolBar1")->height(),
                 Control<QScrollArea>(*form_, "ScrollBox1")->y());
        QCOMPARE(Control<QStatusBar>(*form_, "StatusBar1")->height(), 22);
        QVERIFY(Control<QLabel>(*form_, "Lb_ImgInfo")->text().isEmpty());
        QCOMPARE(Control<QLabel>(*form_, "Lb_ImgInfo")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(Control<QScrollArea>(*form_, "ScrollBox1")->widget(),
                 static_cast<QWidget*>(Control<TImageViewer>(*form_, "Img1")));
        QVERIFY(Control<TImageViewer>(*form_, "Img1")->IsEmpty());
        // Both file dialogs are set to use Qt's own widgets rather than the platform's dialog.
        QVERIFY(Control<QFileDialog>(*form_, "OpenDialog")->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(Control<QFileDialog>(*form_, "SaveImgDialog")->testOption(QFileDialog::DontUseNativeDialog));
    }

    // Each row names a button, its tooltip and one of its icon images. SB_EncDec and SB_UpdateDisp
    // each get two rows, because each holds two icons that are shown in turn.
    void buttonsCarryHintAndIcon_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("icon");
        // clang-format off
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
        // clang-format on
    }
    void buttonsCarryHintAndIcon()
    {
        QFETCH(QString, button);
        QFETCH(QString, hint);
        QFETCH(QString, icon);
        const std::map<QString, TSpeedButton*> buttons = {
            {"SB_Info", Control<TSpeedButton>(*form_, "SB_Info")},
            {"SB_LoadImage", Control<TSpeedButton>(*form_, "SB_LoadImage")},
            {"SB_Paste", Control<TSpeedButton>(*form_, "SB_Paste")},
            {"SB_SaveAs", Control<TSpeedButton>(*form_, "SB_SaveAs")},
            {"SB_Replace", Control<TSpeedButton>(*form_, "SB_Replace")},
            {"SB_Clear", Control<TSpeedButton>(*form_, "SB_Clear")},
            {"SB_EncDec", Control<TSpeedButton>(*form_, "SB_EncDec")},
            {"SB_UpdateDisp", Control<TSpeedButton>(*form_, "SB_UpdateDisp")}};
        const std::map<QString, TImage*> icons = {
            {"Image1", Control<TImage>(*form_, "Image1")}, {"Image2", Control<TImage>(*form_, "Image2")},
            {"Image3", Control<TImage>(*form_, "Image3")}, {"Image4", Control<TImage>(*form_, "Image4")},
            {"Image5", Control<TImage>(*form_, "Image5")}, {"Image6", Control<TImage>(*form_, "Image6")},
            {"Image7", Control<TImage>(*form_, "Image7")}, {"Image8", Control<TImage>(*form_, "Image8")},
            {"Image9", Control<TImage>(*form_, "Image9")}, {"Image10", Control<TImage>(*form_, "Image10")}};
        // std::map::at throws std::out_of_range for a name missing from the maps, so a mistyped
        // row fails at once.
        TSpeedButton* b = buttons.at(button);
        TImage* i = icons.at(icon);
        QCOMPARE(b->toolTip(), hint);
        QCOMPARE(b->size(), QSize(32, 32));
        // The icon is a child of its button and covers the button's whole 32 x 32 area, while its
        // picture is 64 x 64.
        QCOMPARE(i->parentWidget(), static_cast<QWidget*>(b));
        QCOMPARE(i->geometry(), b->rect());
        QCOMPARE(i->Picture().size(), QSize(64, 64));
        QCOMPARE(Control<TImage>(*form_, "Image1")->toolTip(), QStringLiteral("Info Form"));
    }

    void everyPictureDiffers()
    {
        const QList<TImage*> icons = {Control<TImage>(*form_, "Image1"), Control<TImage>(*form_, "Image2"),
                                      Control<TImage>(*form_, "Image3"), Control<TImage>(*form_, "Image4"),
                                      Control<TImage>(*form_, "Image5"), Control<TImage>(*form_, "Image6"),
                                      Control<TImage>(*form_, "Image7"), Control<TImage>(*form_, "Image8"),
                                      Control<TImage>(*form_, "Image9"), Control<TImage>(*form_, "Image10")};
        // Compares each unordered pair once: for the 10 icons that makes 45 comparisons. The
        // failure message uses 0-based list positions, so "Image 0 and 1" means Image1 and Image2.
        for (int a = 0; a < icons.size(); ++a)
            for (int b = a + 1; b < icons.size(); ++b)
                QVERIFY2(icons[a]->Picture() != icons[b]->Picture(),
                         qPrintable(QString("Image %1 and %2").arg(a).arg(b)));
    }

    void timersAtStart()
    {
        // At start only the message timer runs, at 2000 ms; the blink timer is set to 300 ms but
        // stopped, and the viewing timer has an interval of 0 and is not counting.
        QCOMPARE(Control<TTimer>(*form_, "TimerShowMesage")->Interval(), 2000);
        QVERIFY(Control<TTimer>(*form_, "TimerShowMesage")->Enabled());
        QCOMPARE(Control<TTimer>(*form_, "TimerBlink")->Interval(), 300);
        QVERIFY(!Control<TTimer>(*form_, "TimerBlink")->Enabled());
        QCOMPARE(Control<TTimer>(*form_, "TimerVisualizzazione")->Interval(), 0);
        QVERIFY(!IsCounting(*Control<TTimer>(*form_, "TimerVisualizzazione")));
    }

    // mode is an int cast to TMenuMode: 0 is the empty view and 1 a shown picture. In the empty
    // view the three flags change nothing. With a picture, noReplace drops Replace, and noSave
    // drops Save As and Replace. encoded offers Decoding with the open padlock, otherwise Encoding
    // with the closed one, except that noSave without encoded hides the padlock and offers
    // neither.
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
        QTest::newRow("pasted plain picture")
            << 1 << false << false << true << QStringList{"Save As", "Clear", "Encoding", "Transform"}
            << QStringList{"SB_SaveAs", "SB_Clear"} << Lock::Closed;
        QTest::newRow("encoded picture") << 1 << true << false << false
                                         << QStringList{"Replace", "Save As", "Clear", "Decoding", "Transform"}
                                         << QStringList{"SB_SaveAs", "SB_Replace", "SB_Clear"} << Lock::Open;
        QTest::newRow("pasted encoded picture")
            << 1 << true << false << true << QStringList{"Save As", "Clear", "Decoding", "Transform"}
            << QStringList{"SB_SaveAs", "SB_Clear"} << Lock::Open;
        QTest::newRow("encoded, no save") << 1 << true << true << false << QStringList{"Clear", "Decoding", "Transform"}
                                          << QStringList{"SB_Clear"} << Lock::Open;
        QTest::newRow("encoded, no save, pasted")
            << 1 << true << true << true << QStringList{"Clear", "Decoding", "Transform"} << QStringList{"SB_Clear"}
            << Lock::Open;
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
            SetMenu(TMenuMode::PictureShown, !encoded, false, false);
        else
            SetMenu(TMenuMode::EmptyView, false, false, false);
        // The second call is the one under test; the first only puts the window into the other
        // state.
        SetMenu(TMenuMode(mode), encoded, noSave, noReplace);

        QCOMPARE(EnabledCommands(*form_), enabled);
        QVERIFY(Control<QAction>(*form_, "Info")->isEnabled() && Control<QAction>(*form_, "MenuExit")->isEnabled() &&
                Control<QMenu>(*form_, "FileMenu")->menuAction()->isEnabled());
        QStringList shown;
        // The left group starts right after SB_Info, which is at x 0 and 32 wide.
        int x = 34;
        for (TSpeedButton* b : LeftGroup(*form_)) {
            shown << b->objectName();
            QCOMPARE(b->x(), x);  // gap 2, hidden buttons take no room
            QCOMPARE(b->y(), 0);
            x += 34;
        }
        QCOMPARE(shown, leftGroup);
        QCOMPARE(LockShown(*form_), lock);
        QCOMPARE(Control<TSpeedButton>(*form_, "SB_Info")->x(), 0);
        QVERIFY(Control<TSpeedButton>(*form_, "SB_Info")->isVisible() &&
                Control<TSpeedButton>(*form_, "SB_UpdateDisp")->isVisible());
        // The right group is anchored to the tool bar's right edge: SB_UpdateDisp at width - 32,
        // and SB_EncDec one 32-wide button plus a 2 gap further left, at width - 66.
        QCOMPARE(Control<TSpeedButton>(*form_, "SB_UpdateDisp")->x(),
                 Control<QWidget>(*form_, "ToolBar1")->width() - 32);
        QCOMPARE(Control<TSpeedButton>(*form_, "SB_EncDec")->x(), Control<QWidget>(*form_, "ToolBar1")->width() - 66);
    }

    // Any mode other than 0 or 1 must leave every setting as the last valid call made it; 2 and
    // 255 are tried, the second with its flags set.
    void setMenuIgnoresOtherModes()
    {
        SetMenu(TMenuMode::PictureShown, true, false, false);
        const QStringList before = EnabledCommands(*form_);
        const auto group = LeftGroup(*form_);
        SetMenu(TMenuMode(2), false, true, true);
        SetMenu(TMenuMode(255), false, false, false);
        QCOMPARE(EnabledCommands(*form_), before);
        QCOMPARE(LeftGroup(*form_), group);
        QCOMPARE(LockShown(*form_), Lock::Open);
    }

    void rightGroupFollowsTheWidth()
    {
        SetMenu(TMenuMode::PictureShown, false, false, false);
        // The widths grow and then shrink, so the anchoring is checked both ways. At 551
        // SB_UpdateDisp sits at 519 and SB_EncDec at 485.
        for (int width : {300, 900, 551}) {
            form_->resize(width, 400);
            // The tool bar follows a resize only after the layout runs, so the value is waited for
            // rather than read at once.
            QTRY_COMPARE(Control<QWidget>(*form_, "ToolBar1")->width(), width);
            QCOMPARE(Control<TSpeedButton>(*form_, "SB_UpdateDisp")->x(), width - 32);
            QCOMPARE(Control<TSpeedButton>(*form_, "SB_EncDec")->x(), width - 66);
        }
    }

    // The window is kept at least 200 on each side, and each side is clamped on its own: 150 x 300
    // becomes 200 x 300 while 300 x 150 becomes 300 x 200.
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
        form_->resize(asked);
        QTRY_COMPARE(form_->size(), kept);
    }

    // ModalAnswerer answers the box with Ok, so the modal call returns. AllAnswered confirms the
    // box did come up, and the records show a single Information box with the given text and one
    // button.
    void mostraMessaggioShowsAnInformationBox()
    {
        ModalAnswerer answers;
        answers.ThenBox(QMessageBox::Ok);
        form_->MostraMessaggio(QStringLiteral("No image to paste."));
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
        // Records whether the modal window seen is FrAbout, then closes it so that the modal call
        // returns.
        answers.Then([&](QWidget* modal) {
            modalAbout = modal == FrAbout;
            modal->close();
        });
        if (way == 0)
            Control<QAction>(*form_, "Info")->trigger();
        else if (way == 1)
            Control<TSpeedButton>(*form_, "SB_Info")->click();
        else
            QTest::mouseClick(Control<TImage>(*form_, "Image1"), Qt::LeftButton);
        QVERIFY(modalAbout);
        QVERIFY(FrAbout && !FrAbout->isVisible());
        // When opened from the main window, the about box gets no automatic close time.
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
        // A picture is shown first, so that Clear has something to remove and its effect can be
        // seen.
        ShowPicture(*form_, false);
        if (way == 0)
            Control<QAction>(*form_, "MenuClear")->trigger();
        else if (way == 1)
            QTest::mouseClick(Control<TImage>(*form_, "Image2"), Qt::LeftButton);
        else
            Control<TTimer>(*form_, "TimerVisualizzazione")->SetInterval(1);
        // A 1 ms interval starts the viewing timer, which only fires once the event loop runs, so
        // the empty view is waited for.
        QTRY_VERIFY(Control<TImageViewer>(*form_, "Img1")->IsEmpty());
        // After Clear the commands are back to the starting set, whichever way Clear was
        // triggered.
        QCOMPARE(EnabledCommands(*form_), (QStringList{"Load Image", "Paste"}));
    }

    // The padlock that SetMenu shows decides the command; the button itself
    // decodes. Each opens its password dialog, closed here without a password.
    void padlockBindings_data()
    {
        QTest::addColumn<bool>("encoded");
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("operation");
        // The operation is kept as the character code of the operation requested: 'D' for the
        // decode dialog and 'C' for the encode dialog.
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
        const TGetPasswordDecode_Form madeAtStart;  // as in the program
        ShowPicture(*form_, encoded);
        QString shown;
        ModalAnswerer answers;
        answers.Then([&shown](QWidget* modal) {
            shown = modal->metaObject()->className();
            modal->close();
        });
        if (target == 1)
            Control<TSpeedButton>(*form_, "SB_EncDec")->click();
        else
            QTest::mouseClick(encoded ? Control<TImage>(*form_, "Image3") : Control<TImage>(*form_, "Image4"),
                              Qt::LeftButton);
        QCOMPARE(shown, dialog);
        // RequestedOperation is still set after the dialog has closed, so it records which command
        // ran.
        QCOMPARE(int(RequestedOperation), operation);
        // Closing the password dialog without a password must leave no run going.
        QVERIFY(!form_->RunUnderWay());
    }

    // The Encoding command shows a dialog of its own, made on its first use
    // and kept for the next; the one made at start is never shown.
    void encodingShowsItsOwnDialog()
    {
        const TFGetPassword madeAtStart;
        ShowPicture(*form_, false);
        QList<QWidget*> shown;
        for (int command = 0; command < 2; ++command) {
            ModalAnswerer answers;  // the same dialog shows again: a fresh answerer sees it
            answers.Then([&shown](QWidget* modal) {
                shown << modal;
                modal->close();
            });
            // The command is called directly twice, each time with its own answerer, so both
            // showings are recorded.
            form_->MenuEncodingClick();
        }
        QCOMPARE(shown.size(), 2);
        QVERIFY(qobject_cast<TFGetPassword*>(shown.at(0)));
        QVERIFY(shown.at(0) != &madeAtStart);
        // The second showing is the same object as the first, so the dialog is kept between uses.
        QCOMPARE(shown.at(1), shown.at(0));
    }

    void exitClosesTheWindow()
    {
        // Exit only hides the window; cleanup still deletes it.
        Control<QAction>(*form_, "MenuExit")->trigger();
        QVERIFY(!form_->isVisible());
    }
};

QM_APP_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
