#pragma once
// Fails the running test when a modal window stays open: a box or dialog that
// nobody answers would otherwise block the test until CTest's time-out.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Lives for the whole test program, on the user-interface thread. A modal
// window open longer than the deadline fails the current test with a message
// that names it, and is closed (rejected) so the test can go on; one that
// will not close ends the program.
class ModalWatchdog : public QObject {
public:
    // Far longer than any answer takes, even under the sanitizers.
    static constexpr int DeadlineSeconds = 5;

    ModalWatchdog();

protected:
    // A window hidden and shown again between two looks is a new wait.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch(QWidget* modal);
    void Check();

    QTimer poll_;
    QPointer<QWidget> watched_;
    QElapsedTimer openFor_;
    bool reported_ = false;  // the watched window was rejected once already
};
