/*
 * Polls the active modal window every 5 ms and hands each new one to the next queued answer. A
 * typed answer checks the window's kind before running, and refuses a window of another kind. Box
 * and file-dialog answers record what was shown before acting. A window with no answer left, or of
 * the wrong kind, fails the test and is closed.
 */
#include "ModalAnswerer.h"

#include "ModalDescription.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

ModalAnswerer::ModalAnswerer()
{
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
    poll_.start();
}

void ModalAnswerer::Then(Answer answer)
{
    answers_.push_back(std::move(answer));
}

void ModalAnswerer::ThenBox(QMessageBox::StandardButton button)
{
    ThenWindow<QMessageBox>([this, button](QMessageBox& box) {
        // Read before the click, since the busy cursor that stood over the box may be gone once it
        // is answered.
        const QCursor* cursor = QApplication::overrideCursor();
        boxes_.push_back({box.icon(), box.text(), box.standardButtons(), int(box.buttons().size()),
                          cursor && cursor->shape() == Qt::WaitCursor});
        if (QAbstractButton* pressed = box.button(button))
            pressed->click();
        else
            box.close();
    });
}

void ModalAnswerer::ThenFile(const QString& path, const std::function<void()>& meanwhile)
{
    ThenWindow<QFileDialog>([this, path, meanwhile](QFileDialog& dialog) {
        dialogs_.push_back({dialog.windowTitle(), dialog.selectedFiles().value(0), dialog.nameFilters(),
                            dialog.fileMode(), dialog.acceptMode(), dialog.directory().absolutePath()});
        if (meanwhile)
            meanwhile();
        if (path.isEmpty()) {
            dialog.reject();
            return;
        }
        // Typed as the user would: selectFile leaves a focused name field alone.
        dialog.setDirectory(QFileInfo(path).absolutePath());
        // A focused name field would keep its own text after selectFile, so the name is typed into
        // it when the field exists.
        if (auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameField->setText(QFileInfo(path).fileName());
        else
            dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept();
    });
}

void ModalAnswerer::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // last_ keeps one window from using two answers while it stays open across polls.
    if (!modal || modal == last_)
        return;
    last_ = modal;
    if (answers_.empty()) {
        Refuse(modal, "A modal window appeared with no answer left");
        return;
    }
    // The answer leaves the queue before it runs, so a box opened inside it (a nested event loop)
    // takes the next answer rather than this one.
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    answer(modal);
}

void ModalAnswerer::Refuse(QWidget* modal, const char* reason)
{
    QTest::qFail((reason + (": " + DescribeModal(modal)) + "; closed").constData(), __FILE__, __LINE__);
    modal->close();
}
