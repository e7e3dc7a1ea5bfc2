// The picture commands of the main window: Load Image, the command-line
// load, Paste, a drop, Save As, Replace and Clear.

#include "ZazavAredideForm.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>

#include <utility>

#include "ClipboardPicture.h"
#include "DialogFileNames.h"
#include "PictureFiles.h"
#include "ImageScrambling.h"
#include "MessageBoxes.h"
#include "OptionValues.h"
#include "PictureFormats.h"
#include "PicturePaths.h"
#include "QImagePicture.h"
#include "SavingFeedback.h"
#include "TImageViewer.h"
#include "TTimer.h"

namespace {

const QString PastedFileName = QStringLiteral("\\ImgPaste.jpg");

void RefuseFileFormat(QWidget* parent)
{
    ErrorBox(parent, QStringLiteral("Unsupported file format."));
}

}  // namespace

void TZazavAredideForm::ShowArrivedPicture()
{
    Img1->setVisible(true);
    Img1->SetMouseScaling(true);
    Img1->BestFit();
    Img1->repaint();
    const QImage& bitmap = Img1->Bitmap();
    Lb_ImgInfo->setText(QStringLiteral("Img Dim: %1 x %2").arg(bitmap.width()).arg(bitmap.height()));
    ImageHeight = bitmap.height();
    ImageWidth = bitmap.width();
    SetMatPixelValue(TileSizeMax, TileSize, TileSizeMin, FlagRotazione, ImageHeight, ImageWidth, MaxTileDivisor,
                     DefaultTileDivisor);
    PictureIsEncoded = ImgScramblingIsEncoded(QImagePicture(bitmap), TileSize, FlagRotazione, EncodeColor, NoSave,
                                              TimeLimitOn, TimeLimitSeconds);
    SetMenu(TMenuMode::PictureShown, PictureIsEncoded, NoSave, ReplaceLocked);
}

void TZazavAredideForm::LoadImgFromFile(const QString& path)
{
    // The header test shares the engine's state with a run under way.
    if (RunUnderWay())
        return;
    OpenPictureFile(path, false);
}

void TZazavAredideForm::OpenPictureFile(const QString& path, bool lockReplace)
{
    ImageWidth = 0;
    ImageHeight = 0;
    CurrentFileName = path;
    CurrentFileExt = LowerCaseAscii(ExtractFileExt(CurrentFileName));
    if (!FileImgValido(CurrentFileExt)) {
        RefuseFileFormat(this);
        return;
    }
    if (lockReplace)
        ReplaceLocked = true;
    Img1->SetBitmap(LoadImageFile(CurrentFileName));
    lastPictureFolder_ = AbsoluteFolderOf(CurrentFileName);
    ShowArrivedPicture();
}

void TZazavAredideForm::MenuLoadImageClick()
{
    if (RunUnderWay())
        return;
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog->setFileMode(QFileDialog::ExistingFile);
    OpenDialog->setNameFilter(PictureDialogFilter());
    OpenDialog->selectNameFilter(PictureDialogFilter());
    OpenDialog->setWindowTitle(QStringLiteral("Select immage to work"));
    OpenDialog->setDefaultSuffix(QStringLiteral("jpg"));
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    const ChosenFile chosen = ResolveChosenFile(OpenDialog->selectedFiles().first());
    if (!chosen.problem.isEmpty()) {
        ErrorBox(this, chosen.problem);
        return;
    }
    CurrentFileName = chosen.name;
    LoadImgFromFile(CurrentFileName);
}

void TZazavAredideForm::MenuPasteClick()
{
    if (RunUnderWay())
        return;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    const QMimeData* content = clipboard->mimeData();
    // A pasted picture is held to the bound of an opened one.
    ClipboardPicture pasted = content ? ReadClipboardPicture(*content) : ClipboardPicture();
    if (!pasted.problem.isEmpty()) {
        ErrorBox(this, pasted.problem);
        return;
    }
    if (pasted.picture.isNull()) {
        MostraMessaggio(QStringLiteral("No image to paste."));
        return;
    }
    ReplaceLocked = true;
    Img1->SetBitmap(std::move(pasted.picture));
    ShowArrivedPicture();
    CurrentFileName = PastedFileName;
}

void TZazavAredideForm::Img1DragDrop(const QString& data)
{
    if (RunUnderWay() || !Img1->IsEmpty() || data.isEmpty())
        return;
    // A dropped file is not the picture's own: Replace stays locked until Clear.
    OpenPictureFile(data, true);
}

void TZazavAredideForm::MenuSaveAsClick()
{
    if (Img1->IsEmpty())
        return;
    if (NoSave) {
        ErrorBox(this, QStringLiteral("Image protected. Saving is not allowed."));
        return;
    }
    // The picture the user chose to save: a run's completion or a viewing-time
    // Clear may change the view while the dialog and the question are open.
    const QImage picture = Img1->Bitmap();
    SaveImgDialog->setAcceptMode(QFileDialog::AcceptSave);
    SaveImgDialog->setFileMode(QFileDialog::AnyFile);
    // The overwrite question is asked below, once the extension is settled.
    SaveImgDialog->setOption(QFileDialog::DontConfirmOverwrite);
    SaveImgDialog->setDefaultSuffix(QString());
    SaveImgDialog->setWindowTitle(QStringLiteral("Quill Marrow Save ..."));
    SaveImgDialog->setNameFilter(PictureDialogFilter());
    SaveImgDialog->setDirectory(FolderForDialog(SaveFolder()));
    // A proposed name with bytes that are not UTF-8 keeps them in the name
    // field, and the answer carries them back.
    SaveImgDialog->selectFile(TransformedFileName(CurrentFileName));
    if (SaveImgDialog->exec() != QDialog::Accepted || SaveImgDialog->selectedFiles().isEmpty())
        return;
    const ChosenFile chosen = ResolveChosenFile(SaveImgDialog->selectedFiles().first());
    if (!chosen.problem.isEmpty()) {
        ErrorBox(this, chosen.problem);
        return;
    }

    QString name = chosen.name;
    lastPictureFolder_ = AbsoluteFolderOf(name);
    if (ExtractFileExt(name).isEmpty())
        name += CurrentFileExt;
    // A symbolic link that points nowhere is asked about as well: the save
    // would write where it points.
    const bool taken = NameTaken(name);
    const QString extension = LowerCaseAscii(ExtractFileExt(name));
    if (!taken)
        CurrentFileExt = extension;
    // The type is tested before the question: an old file is never replaced
    // by one that the program would refuse to open.
    if (!FileImgValido(extension)) {
        RefuseFileFormat(this);
        return;
    }
    if (taken && !AskYesNo(this, QStringLiteral("File already exists. Overwrite?")))
        return;
    SavePicture(picture, name);
}

QString TZazavAredideForm::SaveFolder() const
{
    // A pasted picture has no file of its own.
    if (!CurrentFileName.isEmpty() && CurrentFileName != PastedFileName)
        return AbsoluteFolderOf(CurrentFileName);
    return lastPictureFolder_.isEmpty() ? QDir::homePath() : lastPictureFolder_;
}

void TZazavAredideForm::SavePicture(const QImage& picture, const QString& path)
{
    SavingFeedback feedback(*this, *Img1, *Lb_ImgInfo, path);
    SaveImageFile(picture, path, [&feedback](int percent) { feedback.Show(percent); });
}

void TZazavAredideForm::MenuReplaceClick()
{
    if (Img1->IsEmpty())
        return;
    const QImage picture = Img1->Bitmap();
    const QString target = CurrentFileName;
    if (AskYesNo(this, QStringLiteral("Do you want to overwrite the picture?")))
        SavePicture(picture, target);
}

void TZazavAredideForm::MenuClearClick()
{
    // A run shares these values with its worker: the completion of the run
    // carries out the Clear once the run's result has been applied.
    if (RunUnderWay()) {
        clearPending_ = true;
        return;
    }
    TimerVisualizzazione->SetInterval(0);
    CurrentFileName.clear();
    CurrentFileExt.clear();
    ImageHeight = 0;
    ImageWidth = 0;
    Img1->SetBitmap(QImage());
    Img1->repaint();
    Lb_ImgInfo->clear();
    PictureIsEncoded = false;
    NoSave = false;
    ReplaceLocked = false;
    SetMenu(TMenuMode::EmptyView, false, false, false);
    TileSize = 1;
    FlagRotazione = true;
}
