#pragma once
// Shared by the picture command tests: the real main window, answers to its
// modal boxes and dialogs, and small pictures written into a temporary folder.

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>
#include <memory>

#include "Application.h"
#include "Controls.h"
#include "ImageCodecs.h"
#include "ModalWatchdog.h"
#include "OptionValues.h"
#include "TImageViewer.h"
#include "TTimer.h"
#include "ZazavAredideForm.h"

// What a message box showed and which button was pressed.
struct BoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QMessageBox::StandardButtons buttons;
};

// Answers the modal windows that the code under test opens, one handler per
// window, in the order they appear. A window that appears when no handler is
// left is closed; one that stays open all the same (a handler that left it
// open, a box that ignores closing) is failed by the ModalWatchdog of
// RunPictureTests.
class ModalAnswerer : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;

    ModalAnswerer()
    {
        poll_.setInterval(5);
        connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
        poll_.start();
    }
    ~ModalAnswerer() override { poll_.stop(); }

    void Then(Handler handler) { handlers_.push_back(std::move(handler)); }

    // A message box: records it, then presses `button`.
    void ThenBox(QMessageBox::StandardButton button)
    {
        Then([this, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                unexpected_ << modal->metaObject()->className();
                modal->close();
                return;
            }
            boxes_.push_back({box->icon(), box->text(), box->standardButtons()});
            if (QAbstractButton* pressed = box->button(button))
                pressed->click();
            else
                box->close();
        });
    }

    // A file dialog: records it, runs `meanwhile` (something that happens
    // while the dialog is open), then chooses `path`, or cancels for an empty path.
    void ThenFile(const QString& path, const std::function<void()>& meanwhile = {})
    {
        Then([this, path, meanwhile](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                unexpected_ << modal->metaObject()->className();
                modal->close();
                return;
            }
            dialogs_.push_back({dialog->windowTitle(), dialog->selectedFiles().value(0), dialog->nameFilters(),
                                dialog->fileMode(), dialog->acceptMode()});
            if (meanwhile)
                meanwhile();
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                // Typed as the user would: selectFile leaves a focused name field alone.
                dialog->setDirectory(QFileInfo(path).absolutePath());
                auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (nameField)
                    nameField->setText(QFileInfo(path).fileName());
                else
                    dialog->selectFile(path);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
    }

    struct DialogSeen {
        QString title;
        QString proposed;
        QStringList filters;
        QFileDialog::FileMode mode;
        QFileDialog::AcceptMode accept;
    };

    bool AllAnswered() const { return handlers_.empty(); }
    const std::vector<BoxSeen>& Boxes() const { return boxes_; }
    const std::vector<DialogSeen>& Dialogs() const { return dialogs_; }
    // Modal windows that appeared with no handler, or of the wrong kind.
    const QStringList& Unexpected() const { return unexpected_; }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_)
            return;
        last_ = modal;
        if (handlers_.empty()) {
            unexpected_ << modal->metaObject()->className();
            modal->close();
            return;
        }
        Handler handler = std::move(handlers_.front());
        handlers_.pop_front();
        handler(modal);
    }

    QTimer poll_;
    QPointer<QWidget> last_;
    std::deque<Handler> handlers_;
    std::vector<BoxSeen> boxes_;
    std::vector<DialogSeen> dialogs_;
    QStringList unexpected_;
};

// A picture with distinct, opaque pixels.
inline QImage TestPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x + y) * 3) & 0xFF));
    return image;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The real main window, fresh shared values, a folder for the pictures.
class MainWindowFixture {
public:
    MainWindowFixture()
    {
        MainUnitInitialization();
        form = std::make_unique<TZazavAredideForm>();
        // The update notice is not under test here.
        form->TimerShowMesage->SetEnabled(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // Writes a picture file for the test and answers its path.
    QString WritePicture(const QString& name, const QImage& image)
    {
        SaveImageFile(image, Path(name));
        return Path(name);
    }

    QTemporaryDir dir;
    std::unique_ptr<TZazavAredideForm> form;
};

inline int RunPictureTests(QObject* tests, int argc, char** argv)
{
    // Keep the update download away from the network.
    qputenv("QUILLMARROW_UPDATE_URL", "http://127.0.0.1:9/none");
    TQuillmarrowApplication app(argc, argv);
    ModalWatchdog watchdog;
    InitImageCodecs();
    return QTest::qExec(tests, argc, argv);
}
