#pragma once
// Answers the modal windows that the code under test opens, and records what
// the message boxes and file dialogs showed.

#include <QFileDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

// What a message box showed.
struct BoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QMessageBox::StandardButtons buttons;
    int buttonCount = 0;      // every button, standard or not
    bool busyCursor = false;  // the application's busy cursor stood over it
};

// What a file dialog showed.
struct FileDialogSeen {
    QString title;
    QString proposed;
    QStringList filters;
    QFileDialog::FileMode mode;
    QFileDialog::AcceptMode accept;
    QString folder;  // the folder it opened in
};

// Answers the modal windows that appear while it lives, one answer per
// window, in the order they appear. A window that appears when no answer is
// left, or that is not of the kind its answer expects, fails the running test
// (the message names it) and is closed; one that stays open all the same (an
// answer that left it open, a box that ignores closing) is failed by the
// ModalWatchdog of the test program. The same window is answered again only
// after another one has been.
class ModalAnswerer : public QObject {
public:
    using Answer = std::function<void(QWidget*)>;

    ModalAnswerer();

    // The next window, whatever its kind.
    void Then(Answer answer);

    // The next window, which must be a `Window`.
    template <typename Window, typename WindowAnswer>
    void ThenWindow(WindowAnswer answer)
    {
        Then([answer = std::move(answer)](QWidget* modal) {
            if (auto* window = qobject_cast<Window*>(modal))
                answer(*window);
            else
                Refuse(modal, "A modal window of another kind than its answer expects");
        });
    }

    // A message box: records it, then presses `button` (or closes a box
    // without it).
    void ThenBox(QMessageBox::StandardButton button);

    // A file dialog: records it, runs `meanwhile` (something that happens
    // while the dialog is open), then chooses `path`, or cancels for an empty path.
    void ThenFile(const QString& path, const std::function<void()>& meanwhile = {});

    bool AllAnswered() const { return answers_.empty(); }
    const std::vector<BoxSeen>& Boxes() const { return boxes_; }
    const std::vector<FileDialogSeen>& Dialogs() const { return dialogs_; }

private:
    void Poll();
    // Fails the running test for `modal`, saying `reason`, and closes it.
    static void Refuse(QWidget* modal, const char* reason);

    QTimer poll_;
    QPointer<QWidget> last_;
    std::deque<Answer> answers_;
    std::vector<BoxSeen> boxes_;
    std::vector<FileDialogSeen> dialogs_;
};
