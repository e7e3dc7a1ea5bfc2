#pragma once
// The main window: menu bar, tool bar, picture view and status line.
// Its handlers are spread over files by subject:
//   ZazavAredideForm.cpp   construction, FormCreate/FormPaint/FormResize, SetMenu, MostraMessaggio, Exit
//   MainPictures.cpp       Load Image, Paste, drop, Save As, Replace, Clear
//   MainRuns.cpp           Encoding, Decoding, CodificaNewWait, SetupProgressWF
//   MainUpdateNotice.cpp   the update download's start, the notice, the news button

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QFileDialog;
class QImage;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QWidget;
class TCustomIniFile;
class TFGetPassword;
class TImage;
class TImageViewer;
class TSpeedButton;
class TTimer;
class TWaitForm;
struct TRunRecord;

// SetMenu's modes: what the view holds.
enum class TMenuMode : std::uint8_t {
    EmptyView = 0,
    PictureShown = 1,
};

class TZazavAredideForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TZazavAredideForm(QWidget* parent = nullptr);
    ~TZazavAredideForm() override;

    // Window events.
    void FormCreate();
    void FormPaint();
    void FormResize();

    // Commands.
    void InfoClick();
    void MenuExitClick();
    void MenuLoadImageClick();
    void MenuPasteClick();
    void MenuReplaceClick();
    void MenuSaveAsClick();
    void MenuClearClick();
    void MenuEncodingClick();
    void MenuDecodingClick();

    // Pictures.
    void LoadImgFromFile(const QString& path);
    void Img1DragDrop(const QString& data);

    // Runs.
    void CodificaNewWait(char16_t Operation, const QString& PWCifratura);
    // The engine's progress callback; called on the run's worker thread. It
    // reaches the run's own progress window and no member of the window.
    static void SetupProgressWF(const QString& AMessage, float AProgress, float AMin, float AMax);
    // True from the creation of a run's progress window until its completion has run.
    bool RunUnderWay() const { return runUnderWay_; }

    // Update notice.
    void TimerShowMesageTimer();
    void TimerBlinkTimer();
    void SB_UpdateDispClick();

    // An information box with one OK button.
    void MostraMessaggio(const QString& Msg);

    // SetMenu's work on this window.
    void ShowCommandState(TMenuMode mode, bool encoded, bool noSave, bool noReplace);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // mainwindow: keeps the tool bar's right group at its right edge.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The controls, each named after its member, by which tests find them.
    // Menus (the top-level entries are the menus' own actions).
    QMenu* Quillmarrow = nullptr;
    QMenu* FileMenu = nullptr;
    QMenu* MenuEncode = nullptr;
    QMenu* MenuFinto = nullptr;
    QAction* Info = nullptr;
    QAction* MenuExit = nullptr;
    QAction* MenuLoadImage = nullptr;
    QAction* MenuPaste = nullptr;
    QAction* MenuReplace = nullptr;
    QAction* MenuSaveAs = nullptr;
    QAction* MenuClear = nullptr;
    QAction* MenuEncoding = nullptr;
    QAction* MenuDecoding = nullptr;

    // Tool bar: buttons placed by SetMenu's packing rule, icons filling them.
    QWidget* ToolBar1 = nullptr;
    TSpeedButton* SB_Info = nullptr;
    TSpeedButton* SB_LoadImage = nullptr;
    TSpeedButton* SB_Paste = nullptr;
    TSpeedButton* SB_SaveAs = nullptr;
    TSpeedButton* SB_Replace = nullptr;
    TSpeedButton* SB_Clear = nullptr;
    TSpeedButton* SB_EncDec = nullptr;
    TSpeedButton* SB_UpdateDisp = nullptr;
    TImage* Image1 = nullptr;   // Info
    TImage* Image2 = nullptr;   // Clear
    TImage* Image3 = nullptr;   // open padlock: Decoding
    TImage* Image4 = nullptr;   // closed padlock: Encoding
    TImage* Image5 = nullptr;   // Load
    TImage* Image6 = nullptr;   // Paste
    TImage* Image7 = nullptr;   // Replace
    TImage* Image8 = nullptr;   // Save As
    TImage* Image9 = nullptr;   // news note
    TImage* Image10 = nullptr;  // news note, faded

    QScrollArea* ScrollBox1 = nullptr;
    TImageViewer* Img1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Lb_ImgInfo = nullptr;

    QFileDialog* OpenDialog = nullptr;
    QFileDialog* SaveImgDialog = nullptr;

    TTimer* TimerShowMesage = nullptr;
    TTimer* TimerBlink = nullptr;
    TTimer* TimerVisualizzazione = nullptr;

    // The window and every control carry their names.
    void NameWindowAndControls();
    void BuildMenus();
    void BuildToolBar();
    // The view, whose drops reach Img1DragDrop.
    void BuildView();
    // mainwindow: the timers and the dialog objects; the right group's place.
    void BuildComponents();
    void PlaceRightGroup();
    void ShowArrivedPicture();
    // What a load and a drop share: the file's name and type, then its
    // picture. A drop locks Replace once the type is accepted.
    void OpenPictureFile(const QString& path, bool lockReplace);
    // The folder that Save As opens in: that of the shown picture's file;
    // for a pasted picture, the last folder that a picture was opened from
    // or saved to (the home folder before any).
    QString SaveFolder() const;
    // Saves with the window showing the save: painted first, the busy cursor
    // and the progress in the status line until the save ends.
    void SavePicture(const QImage& picture, const QString& path);
    // A run's steps after CodificaNewWait has taken over the password
    // (MainRuns.cpp). PrepareRun makes the working picture and the run's
    // options, or refuses the run (false) once the user has been told why.
    bool PrepareRun(TRunRecord& run);
    // Shows the run's progress window, whose worker runs the engine.
    void StartRun(const std::shared_ptr<TRunRecord>& run);
    // The completion: shows the result or the failure, lets the progress
    // window go and carries out a Clear asked for meanwhile.
    void FinishRun(TRunRecord& run, TWaitForm* window);
    // What the completion shows: the failure, or the result code's outcome
    // (for code 0, the engine's matrix as the shown picture).
    void ApplyRunOutcome(TRunRecord& run, bool hadErrors);
    void ReportFailedRun(const TRunRecord& run);
    void ShowRunResult(TRunRecord& run);
    // Encoding and Decoding start only with a picture shown and no run under way.
    bool RunCommandMayStart();
    // Starts the update download (MainUpdateNotice.cpp).
    void StartUpdateDownload();
    // A window that this window makes when it needs one and none is there:
    // its own encoding dialog, or the about box, the decoding dialog or the
    // news window when the one made at start is gone. It goes with this window.
    template <typename Window>
    Window* MakeWindow();

    TWaitForm* FWaitForm = nullptr;
    // The encoding dialog of the Encoding command, made on its first use. It
    // shadows the process-wide FGetPassword: the dialog made at start is
    // never shown.
    QPointer<TFGetPassword> FGetPassword;
    std::unique_ptr<TCustomIniFile> iniFile_;
    bool runUnderWay_ = false;
    bool clearPending_ = false;
    QString lastPictureFolder_;
    std::vector<std::unique_ptr<QWidget>> madeWindows_;
};

template <typename Window>
Window* TZazavAredideForm::MakeWindow()
{
    auto* window = new Window();
    madeWindows_.emplace_back(window);
    return window;
}

// The main window, from the start of its construction until it is destroyed.
extern QPointer<TZazavAredideForm> ZazavAredideForm;

// Sets the enabled and visible state of the picture commands of the main
// window that ZazavAredideForm holds.
// A mode other than the two named changes nothing.
void SetMenu(TMenuMode mode, bool encoded, bool noSave, bool noReplace);
