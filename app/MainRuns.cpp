// The Encoding and Decoding commands of the main window and the machinery of
// one run: the working picture and its shrink, the progress window whose worker
// runs the engine, the progress report and the completion that shows the
// result.

#include "ZazavAredideForm.h"

#include <QElapsedTimer>
#include <QLabel>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "ErrorReport.h"
#include "GetPassword.h"
#include "GetPasswordDecode.h"
#include "ImageScrambling.h"
#include "MessageBoxes.h"
#include "OptionValues.h"
#include "PictureLimits.h"
#include "ScramblingRun.h"
#include "SecureWipe.h"
#include "TImageViewer.h"
#include "TTimer.h"
#include "WaitFormUnit.h"

// What one run's task (on the worker) and its completion (on the
// user-interface thread) share. Released when both have let go of it.
struct TRunRecord {
    TRunRecord() = default;
    TRunRecord(const TRunRecord&) = delete;
    TRunRecord& operator=(const TRunRecord&) = delete;
    // The task wipes the password once the engine has run; this covers a
    // run that raised or never started.
    ~TRunRecord() { SecureWipe(PWCifratura); }

    char16_t Operation = OpEncode;
    std::u16string PWCifratura;
    QImagePicture ImgWork;
    // The run works on its own copy of the option values, so that Save As
    // and the view may read the shared ones meanwhile; the completion hands
    // back the options the run ended with.
    TScramblingOptions Options;
    TScramblingResult Result;  // MatImgOut, Hn, Wn, EsitoCodifica and those options
    QElapsedTimer sw;
    std::uint32_t elapsedMilliseconds = 0;
    QString FailureReason;  // why the run raised, when it did
};

namespace {

// The shared option values that a run reads and, when decoding, takes from
// the picture's header.
TScramblingOptionRefs SharedOptions()
{
    return {TileSize, FlagRotazione, EncodeColor, NoSave, TimeLimitOn, TimeLimitSeconds};
}

// The dialogs hand the password over in EnteredPassword, whose buffer the
// dialog's line edit still shares until its next show clears it: the text
// is wiped where it lies (writing through data() would detach and wipe a
// copy), with the whole block, which edits may have left characters in.
// Text in read-only storage came from the program, not from a user, and is
// only let go.
void WipeEnteredPassword()
{
    const QString::DataPointer& text = EnteredPassword.data_ptr();
    if (text.isMutable()) {
        QChar* block = const_cast<QChar*>(EnteredPassword.constData()) - text.freeSpaceAtBegin();
        SecureWipe(block, std::size_t(text.constAllocatedCapacity()) * sizeof(QChar));
    }
    EnteredPassword.clear();
}

// The run's own copy of the password, made straight from the text's units
// (a temporary std::u16string would leave a copy behind); then the dialogs'
// copy has served.
void TakeOverPassword(TRunRecord& run, const QString& password)
{
    run.PWCifratura.assign(reinterpret_cast<const char16_t*>(password.constData()), std::size_t(password.size()));
    WipeEnteredPassword();
}

// The progress window of the run whose task this thread carries out; the
// engine's report goes there, never to another run's window.
thread_local TWaitForm* RunWindowOfThisThread = nullptr;

// Why a run failed: a picture too large for the memory is said in the
// user's words, any other error by its own message.
QString ReasonOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("There is not enough memory for this picture.");
    } catch (...) {
        return ErrorText(error, QStringLiteral("An unknown error occurred."));
    }
}

// Shows a password dialog; true when it was confirmed with a password.
bool PasswordEntered(QDialog* dialog)
{
    dialog->exec();
    return !EnteredPassword.isEmpty();
}

}  // namespace

void TZazavAredideForm::ReportFailedRun(const TRunRecord& run)
{
    const QString what = run.Operation == OpEncode ? QStringLiteral("The picture could not be encoded.")
                                                   : QStringLiteral("The picture could not be decoded.");
    ErrorBox(this, what + QLatin1Char('\n') + run.FailureReason);
}

void TZazavAredideForm::ShowRunResult(TRunRecord& run)
{
    Img1->SetBitmap(ResultPicture(run.Result));
    Img1->repaint();
    run.elapsedMilliseconds = std::uint32_t(run.sw.elapsed());
    run.sw.invalidate();

    const QImage& shown = Img1->Bitmap();
    Lb_ImgInfo->setText(QStringLiteral("Dim Img : %1 x %2").arg(shown.width()).arg(shown.height()));
    Lb_ImgInfo->setText(Lb_ImgInfo->text() + QStringLiteral(" image processed in %1 ms").arg(run.elapsedMilliseconds));
    if (run.Operation == OpEncode) {
        PictureIsEncoded = true;
        // The encoded picture itself may always be saved; the option binds
        // only the picture decoded from it.
        NoSave = false;
        SetMenu(TMenuMode::PictureShown, PictureIsEncoded, NoSave, ReplaceLocked);
        return;
    }
    PictureIsEncoded = false;
    SetMenu(TMenuMode::PictureShown, false, NoSave, ReplaceLocked);
    if (NoSave)
        Lb_ImgInfo->setText(Lb_ImgInfo->text() + QStringLiteral("  No Save Allowed "));
    if (TimeLimitOn)
        TimerVisualizzazione->SetInterval(int(TimeLimitSeconds) * 1000);
}

void TZazavAredideForm::ApplyRunOutcome(TRunRecord& run, bool hadErrors)
{
    if (hadErrors) {
        ReportFailedRun(run);
        return;
    }
    SharedOptions().Set(run.Result.Options);
    switch (ResultKindOf(run.Result.EsitoCodifica)) {
    case ResultSuccess:
        ShowRunResult(run);
        break;
    case ResultNotValid:
    case ResultOtherVersion:
        MostraMessaggio(QString::fromStdString(ResultMessage(run.Result.EsitoCodifica)));
        break;
    default:
        // Refusals are shown before a run starts; any other code changes nothing.
        break;
    }
}

bool TZazavAredideForm::RunCommandMayStart()
{
    if (RunUnderWay())
        return false;
    if (Img1->Bitmap().height() <= 0 || Img1->Bitmap().width() <= 0) {
        ShowMessage(this, QStringLiteral("No image loaded."));
        return false;
    }
    return true;
}

void TZazavAredideForm::MenuEncodingClick()
{
    if (!RunCommandMayStart())
        return;
    RequestedOperation = OpEncode;
    // The window's own FGetPassword, not the process-wide one of the same
    // name: the encoding dialog made at start is never shown.
    if (FGetPassword == nullptr)
        FGetPassword = MakeWindow<TFGetPassword>();
    if (PasswordEntered(FGetPassword))
        CodificaNewWait(RequestedOperation, EnteredPassword);
}

void TZazavAredideForm::MenuDecodingClick()
{
    if (!RunCommandMayStart())
        return;
    RequestedOperation = OpDecode;
    if (GetPasswordDecode_Form == nullptr)
        MakeWindow<TGetPasswordDecode_Form>();
    if (PasswordEntered(GetPasswordDecode_Form))
        CodificaNewWait(RequestedOperation, EnteredPassword);
}

void TZazavAredideForm::CodificaNewWait(char16_t Operation, const QString& PWCifratura)
{
    // The password has one holder from here on, the run's own copy: both
    // commands pass EnteredPassword itself as PWCifratura, and
    // TakeOverPassword wipes it right after copying it, so PWCifratura is
    // read there and never after. The run's copy is wiped once the engine has
    // run, or with the record when the run is refused or never starts.
    auto run = std::make_shared<TRunRecord>();
    run->Operation = Operation;
    TakeOverPassword(*run, PWCifratura);
    if (PrepareRun(*run))
        StartRun(run);
}

bool TZazavAredideForm::PrepareRun(TRunRecord& run)
{
    // The engine's header state and the option values belong to one run at a time.
    if (RunUnderWay())
        return false;
    if (CurrentFileName.isEmpty()) {
        ErrorBox(this, QStringLiteral("No image loaded."));
        return false;
    }
    // The worker only reads the picture: it shares the shown one unless the
    // shrink to an output size makes a new one.
    run.ImgWork = WorkingPicture(Img1->Bitmap(), run.Operation, OutputSize, TileSize);
    if (run.Operation == OpEncode) {
        // A picture whose encoded form could never be decoded is refused
        // before anything changes.
        const std::int32_t refusal = EncodingRefusal(run.ImgWork.GetHeight(), run.ImgWork.GetWidth(), TileSize);
        if (refusal != ResultSuccess) {
            ErrorBox(this, QString::fromStdString(ResultMessage(refusal)));
            return false;
        }
        if (OutputSize != TOutputSize::FullSize) {
            ImageHeight = run.ImgWork.GetHeight();
            ImageWidth = run.ImgWork.GetWidth();
        }
    } else {
        // Decoding never makes a picture that the program would refuse to open.
        const QSize decoded = DecodedSize(run.ImgWork);
        if (ExceedsPictureLimit(decoded.width(), decoded.height())) {
            ErrorBox(this, PictureTooLargeMessage(decoded.width(), decoded.height()));
            return false;
        }
    }
    run.Options = SharedOptions().Get();
    return true;
}

void TZazavAredideForm::StartRun(const std::shared_ptr<TRunRecord>& run)
{
    run->sw.start();
    runUnderWay_ = true;
    // The task holds only the record, not the main window, which need not
    // outlive the worker: the report reaches the run's own window.
    auto task = [run](TWaitForm* window) {
        RunWindowOfThisThread = window;
        run->Result = RunScrambling(run->ImgWork, run->PWCifratura, run->Operation, run->Options,
                                    [](const std::string& message, float value, float min, float max) {
                                        SetupProgressWF(QString::fromStdString(message), value, min, max);
                                    });
        SecureWipe(run->PWCifratura);
    };
    auto onError = [run](TWaitForm*, std::exception_ptr error) { run->FailureReason = ReasonOf(error); };
    auto onComplete = [this, run](TWaitForm* window) { FinishRun(*run, window); };
    const QString titleWord = run->Operation == OpEncode ? QStringLiteral("Encoding") : QStringLiteral("Decoding");
    FWaitForm = TWaitForm::CreateAndRun(QStringLiteral("Image ") + titleWord, task, onComplete, onError);
}

void TZazavAredideForm::FinishRun(TRunRecord& run, TWaitForm* window)
{
    try {
        ApplyRunOutcome(run, window->HadErrors());
    } catch (...) {
        run.FailureReason = ReasonOf(std::current_exception());
        ReportFailedRun(run);
    }
    // The run is over: its window goes, and a Clear asked for meanwhile
    // is carried out on the result.
    runUnderWay_ = false;
    if (FWaitForm == window)
        FWaitForm = nullptr;
    window->deleteLater();
    if (clearPending_) {
        clearPending_ = false;
        MenuClearClick();
    }
}

void TZazavAredideForm::SetupProgressWF(const QString& AMessage, float AProgress, float AMin, float AMax)
{
    if (RunWindowOfThisThread != nullptr)
        RunWindowOfThisThread->SetupProgress(AMessage, AProgress, AMin, AMax);
}
