/*
 * Builds the main window's menus, tool bar, scrolling view, status line, dialogs and timers. Every
 * command and timer is wired through Bind, which wraps the handler in ReportingErrors.
 * ShowCommandState, reached through the free SetMenu and the global pointer, enables the menu
 * items and packs the visible tool buttons left to right after Info. The padlock and news buttons
 * stay at the right edge. A single command-line argument is opened as a picture from a call queued
 * by the first paint.
 */
#include "ZazavAredideForm.h"

#include "About.h"
#include "ErrorReport.h"
#include "Controls.h"
#include "MessageBoxes.h"
#include "CustomIniFile.h"  // the window owns the preferences object
#include "OptionValues.h"
#include "TImageViewer.h"
#include "TTimer.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

// Set at the start of construction; QPointer nulls it when the window is destroyed, so SetMenu
// then does nothing.
QPointer<TZazavAredideForm> ZazavAredideForm;

namespace {

constexpr int ButtonSize = 32;
constexpr int ButtonGap = 2;
constexpr int MinimumClientSize = 200;

QImage Icon(const char* name)
{
    // Pictures come from the resource prefix :/icons/; a name with no such resource gives a null
    // image.
    return QImage(QStringLiteral(":/icons/") + QLatin1String(name));
}

using Handler = void (TZazavAredideForm::*)();

// Runs `handler` of `form` whenever `signal` of `sender` fires.
template <typename Sender, typename Signal>
void Bind(Sender* sender, Signal signal, TZazavAredideForm* form, Handler handler)
{
    // The lambda holds a raw form pointer, but form is the connection's context, so the connection
    // ends when the form is destroyed and the lambda never runs on a dead form.
    QObject::connect(sender, signal, form, ReportingErrors([form, handler] { (form->*handler)(); }));
}

// A picture filling `button` whose click runs `handler`.
TImage* AddIcon(TSpeedButton* button, const char* picture, TZazavAredideForm* form, Handler handler)
{
    auto* icon = new TImage(button, Icon(picture));
    icon->FillParent();
    Bind(icon, &TImage::Click, form, handler);
    return icon;
}

// A tool button with an icon that fills it; both clicks run `handler`.
TSpeedButton* MakeButton(TZazavAredideForm* form, QWidget* bar, const QString& hint, TImage*& icon, const char* picture,
                         Handler handler)
{
    auto* button = new TSpeedButton(bar, hint, ButtonSize);
    icon = AddIcon(button, picture, form, handler);
    // The button's own clicked is bound too, so a click that reaches the button rather than the
    // icon still runs the handler.
    Bind(button, &QToolButton::clicked, form, handler);
    return button;
}

QAction* AddItem(QMenu* menu, const QString& caption, TZazavAredideForm* form, Handler handler)
{
    QAction* item = menu->addAction(caption);
    Bind(item, &QAction::triggered, form, handler);
    return item;
}

// Places a packed tool button at x, shows it and answers the next free x.
int Pack(TSpeedButton* button, int x)
{
    button->move(x, 0);
    button->show();
    // With 32-pixel buttons, packing at 34 puts the button at 34 and answers 68.
    return x + button->width() + ButtonGap;
}

}  // namespace

TZazavAredideForm::TZazavAredideForm(QWidget* parent) : QMainWindow(parent)
{
    // Reachable through its reference before its creation handler runs.
    ZazavAredideForm = this;
    setWindowTitle(QStringLiteral("Quillmarrow"));
    resize(551, 581);
    // The window manager keeps the same minimum while the user drags.
    setMinimumSize(MinimumClientSize, MinimumClientSize);

    BuildMenus();
    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    // No margins or spacing, so the tool bar sits flush above the view.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(client);
    BuildToolBar();
    column->addWidget(ToolBar1);
    BuildView();
    // Stretch 1 gives the view all the height the fixed-height tool bar leaves.
    column->addWidget(ScrollBox1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setFixedHeight(22);
    StatusBar1->setSizeGripEnabled(true);
    Lb_ImgInfo = new QLabel(StatusBar1);
    Lb_ImgInfo->setAlignment(Qt::AlignCenter);
    // Stretch 1 lets the info label take the status bar's whole width, with its text centred.
    StatusBar1->addWidget(Lb_ImgInfo, 1);
    setStatusBar(StatusBar1);

    BuildComponents();
    // Runs after BuildComponents because the list includes the dialogs and timers, which are still
    // null before it.
    NameWindowAndControls();
    // Last, because its SetMenu call reaches every menu item and tool button built above.
    FormCreate();
}

TZazavAredideForm::~TZazavAredideForm() = default;

void TZazavAredideForm::NameWindowAndControls()
{
    setObjectName(QStringLiteral("ZazavAredideForm"));
    NameControls({{Quillmarrow, "Quillmarrow"},
                  {FileMenu, "FileMenu"},
                  {MenuEncode, "MenuEncode"},
                  {MenuFinto, "MenuFinto"},
                  {Info, "Info"},
                  {MenuExit, "MenuExit"},
                  {MenuLoadImage, "MenuLoadImage"},
                  {MenuPaste, "MenuPaste"},
                  {MenuReplace, "MenuReplace"},
                  {MenuSaveAs, "MenuSaveAs"},
                  {MenuClear, "MenuClear"},
                  {MenuEncoding, "MenuEncoding"},
                  {MenuDecoding, "MenuDecoding"},
                  {ToolBar1, "ToolBar1"},
                  {SB_Info, "SB_Info"},
                  {SB_LoadImage, "SB_LoadImage"},
                  {SB_Paste, "SB_Paste"},
                  {SB_SaveAs, "SB_SaveAs"},
                  {SB_Replace, "SB_Replace"},
                  {SB_Clear, "SB_Clear"},
                  {SB_EncDec, "SB_EncDec"},
                  {SB_UpdateDisp, "SB_UpdateDisp"},
                  {Image1, "Image1"},
                  {Image2, "Image2"},
                  {Image3, "Image3"},
                  {Image4, "Image4"},
                  {Image5, "Image5"},
                  {Image6, "Image6"},
                  {Image7, "Image7"},
                  {Image8, "Image8"},
                  {Image9, "Image9"},
                  {Image10, "Image10"},
                  {ScrollBox1, "ScrollBox1"},
                  {Img1, "Img1"},
                  {StatusBar1, "StatusBar1"},
                  {Lb_ImgInfo, "Lb_ImgInfo"},
                  {OpenDialog, "OpenDialog"},
                  {SaveImgDialog, "SaveImgDialog"},
                  {TimerShowMesage, "TimerShowMesage"},
                  {TimerBlink, "TimerBlink"},
                  {TimerVisualizzazione, "TimerVisualizzazione"}});
}

void TZazavAredideForm::BuildMenus()
{
    QMenuBar* bar = menuBar();
    Quillmarrow = bar->addMenu(QStringLiteral("Quillmarrow"));
    Info = AddItem(Quillmarrow, QStringLiteral("Info"), this, &TZazavAredideForm::InfoClick);
    MenuExit = AddItem(Quillmarrow, QStringLiteral("Exit"), this, &TZazavAredideForm::MenuExitClick);

    FileMenu = bar->addMenu(QStringLiteral("FileMenu"));
    MenuLoadImage = AddItem(FileMenu, QStringLiteral("Load Image"), this, &TZazavAredideForm::MenuLoadImageClick);
    MenuPaste = AddItem(FileMenu, QStringLiteral("Paste"), this, &TZazavAredideForm::MenuPasteClick);
    MenuReplace = AddItem(FileMenu, QStringLiteral("Replace"), this, &TZazavAredideForm::MenuReplaceClick);
    MenuSaveAs = AddItem(FileMenu, QStringLiteral("Save As"), this, &TZazavAredideForm::MenuSaveAsClick);
    MenuClear = AddItem(FileMenu, QStringLiteral("Clear"), this, &TZazavAredideForm::MenuClearClick);

    MenuEncode = bar->addMenu(QStringLiteral("Transform"));
    MenuEncoding = AddItem(MenuEncode, QStringLiteral("Encoding"), this, &TZazavAredideForm::MenuEncodingClick);
    MenuDecoding = AddItem(MenuEncode, QStringLiteral("Decoding"), this, &TZazavAredideForm::MenuDecodingClick);

    // An entry without items or action.
    MenuFinto = bar->addMenu(QStringLiteral("Cerca"));
}

void TZazavAredideForm::BuildToolBar()
{
    ToolBar1 = new QWidget(this);
    ToolBar1->setFixedHeight(ButtonSize);
    // The form filters the tool bar's own events, so each resize of the bar re-places the right
    // group.
    ToolBar1->installEventFilter(this);

    using F = TZazavAredideForm;
    SB_Info = MakeButton(this, ToolBar1, QStringLiteral("Info"), Image1, "info.png", &F::InfoClick);
    Image1->setToolTip(QStringLiteral("Info Form"));
    SB_LoadImage =
        MakeButton(this, ToolBar1, QStringLiteral("Load immage"), Image5, "load.png", &F::MenuLoadImageClick);
    SB_Paste = MakeButton(this, ToolBar1, QStringLiteral("Paste immage"), Image6, "paste.png", &F::MenuPasteClick);
    SB_SaveAs = MakeButton(this, ToolBar1, QStringLiteral("Save as"), Image8, "saveas.png", &F::MenuSaveAsClick);
    SB_Replace = MakeButton(this, ToolBar1, QStringLiteral("Replace"), Image7, "replace.png", &F::MenuReplaceClick);
    SB_Clear = MakeButton(this, ToolBar1, QStringLiteral("Clear"), Image2, "clear.png", &F::MenuClearClick);

    // Two padlocks share one button; SetMenu shows the one that applies.
    SB_EncDec =
        MakeButton(this, ToolBar1, QStringLiteral("Decode immage"), Image3, "padlock_open.png", &F::MenuDecodingClick);
    // A second icon on the same button: Image4 runs Encoding, while Image3 from MakeButton and the
    // button's own click run Decoding.
    Image4 = AddIcon(SB_EncDec, "padlock_closed.png", this, &F::MenuEncodingClick);

    SB_UpdateDisp =
        MakeButton(this, ToolBar1, QStringLiteral("News available"), Image9, "news.png", &F::SB_UpdateDispClick);
    // Both news icons and the button run SB_UpdateDispClick; both icons start hidden here.
    Image10 = AddIcon(SB_UpdateDisp, "news_faded.png", this, &F::SB_UpdateDispClick);
    Image9->hide();
    Image10->hide();

    // SB_Info stays at 0; ShowCommandState packs the other left-hand buttons after it.
    SB_Info->move(0, 0);
    // This uses the tool bar's width before layout; eventFilter places the group again on each
    // resize.
    PlaceRightGroup();
}

void TZazavAredideForm::BuildView()
{
    ScrollBox1 = new QScrollArea(this);
    // Resizable, so the viewer follows the viewport's size.
    ScrollBox1->setWidgetResizable(true);
    Img1 = new TImageViewer(ScrollBox1);
    ScrollBox1->setWidget(Img1);
    // The wrapped callable is made and called on the spot; capturing path by reference holds
    // because the call ends before the slot returns.
    connect(Img1, &TImageViewer::FileDropped, this, [this](const QString& path) {
        // A file that cannot be read is reported here, not unwound through
        // the platform's drag and drop.
        ReportingErrors([this, &path] { Img1DragDrop(path); })();
    });
}

void TZazavAredideForm::BuildComponents()
{
    OpenDialog = new QFileDialog(this);
    // Qt's own dialog widgets are used instead of the platform's.
    OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
    SaveImgDialog = new QFileDialog(this);
    SaveImgDialog->setOption(QFileDialog::DontUseNativeDialog);

    // 2000 ms and enabled from the start, so its first tick comes 2 s after construction.
    TimerShowMesage = new TTimer(this, 2000, true);
    Bind(TimerShowMesage, &TTimer::Timer, this, &TZazavAredideForm::TimerShowMesageTimer);
    // Built disabled: it ticks every 300 ms only once something enables it.
    TimerBlink = new TTimer(this, 300, false);
    Bind(TimerBlink, &TTimer::Timer, this, &TZazavAredideForm::TimerBlinkTimer);
    // Interval 0 does not fire: a decoded picture with a viewing limit sets it.
    TimerVisualizzazione = new TTimer(this, 0, true);
    // Each tick clears the view, as the Clear command does.
    Bind(TimerVisualizzazione, &TTimer::Timer, this, &TZazavAredideForm::MenuClearClick);
}

void TZazavAredideForm::PlaceRightGroup()
{
    // Example: a 551-pixel bar with 32-pixel buttons puts the news button at 519 and the padlock
    // button at 485.
    const int right = ToolBar1->width() - SB_UpdateDisp->width();
    SB_UpdateDisp->move(right, 0);
    SB_EncDec->move(right - ButtonGap - SB_EncDec->width(), 0);
}

bool TZazavAredideForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ToolBar1 && event->type() == QEvent::Resize)
        PlaceRightGroup();
    return QMainWindow::eventFilter(watched, event);
}

void TZazavAredideForm::FormCreate()
{
    // Qt shows tool-tip hints without being asked.
    StartUpdateDownload();
    // The about box's auto-close delay; InfoClick sets it to 0 before showing the box.
    AboutAutoCloseMs = 2000;
    EncodeColor = false;
    NoSave = false;
    TimeLimitOn = false;
    // In empty mode the encoded, noSave and noReplace flags change nothing: Load and Paste are the
    // only packed buttons shown.
    SetMenu(TMenuMode::EmptyView, false, NoSave, ReplaceLocked);
    MenuFinto->menuAction()->setVisible(true);
    Quillmarrow->menuAction()->setVisible(true);
}

void TZazavAredideForm::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // Opening may show a modal box, which must not happen inside painting.
    if (FirstPaint && CommandLineArguments.size() == 1)
        QTimer::singleShot(0, this, &TZazavAredideForm::FormPaint);
}

void TZazavAredideForm::FormPaint()
{
    // Repeats paintEvent's test because several paints can queue calls before the first one runs;
    // clearing FirstPaint lets only the first call open the file.
    if (CommandLineArguments.size() != 1 || !FirstPaint)
        return;
    FirstPaint = false;
    // With exactly one argument, that argument is taken as the picture's path.
    CurrentFileName = CommandLineArguments.first();
    LoadImgFromFile(CurrentFileName);
}

void TZazavAredideForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TZazavAredideForm::FormResize()
{
    // Enforces the minimum here too, height and width separately; for example, 551x150 becomes
    // 551x200.
    if (height() < MinimumClientSize)
        resize(width(), MinimumClientSize);
    if (width() < MinimumClientSize)
        resize(MinimumClientSize, height());
}

void TZazavAredideForm::MenuExitClick()
{
    close();
}

void TZazavAredideForm::InfoClick()
{
    AboutAutoCloseMs = 0;
    if (!FrAbout)
        MakeWindow<TFrAbout>();
    // The box takes the new delay now: a tick left over from the splash must
    // not close it between showing and activation, and a box still up as the
    // splash gets no new activation when it turns modal.
    FrAbout->FormActivate();
    if (FrAbout->isVisible())
        FrAbout->hide();  // shown anew to become modal
    // Runs modally; this handler returns only when the box closes.
    FrAbout->exec();
}

void TZazavAredideForm::MostraMessaggio(const QString& Msg)
{
    InformationBox(this, Msg);
}

void SetMenu(TMenuMode mode, bool encoded, bool noSave, bool noReplace)
{
    // Does nothing before the main window's construction starts or after the window is destroyed.
    if (ZazavAredideForm)
        ZazavAredideForm->ShowCommandState(mode, encoded, noSave, noReplace);
}

void TZazavAredideForm::ShowCommandState(TMenuMode mode, bool encoded, bool noSave, bool noReplace)
{
    // Any other mode value, for example one cast from a number, leaves all commands as they are.
    if (mode != TMenuMode::EmptyView && mode != TMenuMode::PictureShown)
        return;
    const bool picture = mode == TMenuMode::PictureShown;

    // The File menu and Exit are enabled in both modes.
    FileMenu->menuAction()->setEnabled(true);
    MenuExit->setEnabled(true);
    MenuLoadImage->setEnabled(!picture);
    MenuPaste->setEnabled(!picture);
    MenuClear->setEnabled(picture);
    MenuEncode->menuAction()->setEnabled(picture);
    // Example: a picture shown, not encoded, noSave false and noReplace true leaves Save As and
    // Encoding enabled, and Replace and Decoding disabled.
    MenuSaveAs->setEnabled(picture && !noSave);
    MenuReplace->setEnabled(picture && !noSave && !noReplace);
    MenuEncoding->setEnabled(picture && !encoded && !noSave);
    MenuDecoding->setEnabled(picture && encoded);

    // All packed buttons are hidden first, so any button skipped below stays hidden; positions are
    // worked out again on each call.
    for (TSpeedButton* button : {SB_LoadImage, SB_Paste, SB_SaveAs, SB_Replace, SB_Clear, SB_EncDec})
        button->hide();
    int x = SB_Info->x() + SB_Info->width() + ButtonGap;
    if (!picture) {
        x = Pack(SB_LoadImage, x);
        Pack(SB_Paste, x);
        return;
    }
    if (!noSave) {
        x = Pack(SB_SaveAs, x);
        if (!noReplace)
            x = Pack(SB_Replace, x);
    }
    // The open padlock (Decoding) shows for an encoded picture; the closed padlock (Encoding)
    // shows only when the picture is not encoded and saving is allowed; with neither, the button
    // is hidden.
    Image3->setVisible(encoded);
    Image4->setVisible(!encoded && !noSave);
    // SB_EncDec is not packed: it keeps its right-edge place from PlaceRightGroup.
    SB_EncDec->setVisible(encoded || !noSave);
    // Clear comes last, after Save As and Replace when they show.
    Pack(SB_Clear, x);
}
