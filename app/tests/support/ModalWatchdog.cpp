/*
 * Polls every 100 ms for the active modal window and times how long the same one stays open. Past
 * the deadline, it fails the running test and rejects or closes the window. If the window is still
 * open one deadline later, the program ends. Hiding the watched window starts a new wait.
 */
#include "ModalWatchdog.h"

#include "ModalDescription.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>

ModalWatchdog::ModalWatchdog()
{
    connect(&poll_, &QTimer::timeout, this, [this] { Check(); });
    poll_.start(100);
}

bool ModalWatchdog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == watched_ && event->type() == QEvent::Hide)
        Watch(nullptr);
    return false;
}

void ModalWatchdog::Watch(QWidget* modal)
{
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = modal;
    reported_ = false;
    openFor_.start();
    if (modal)
        modal->installEventFilter(this);
}

void ModalWatchdog::Check()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != watched_) {
        Watch(modal);
        return;
    }
    if (!modal || openFor_.elapsed() < DeadlineSeconds * 1000)
        return;
    const QByteArray message =
        "A modal window was left open for " + QByteArray::number(DeadlineSeconds) + " s: " + DescribeModal(modal);
    // A second report for the same window means that rejecting it did not close it.
    if (reported_)
        qFatal("%s; it did not close when rejected", message.constData());
    QTest::qFail((message + "; rejected so that the test goes on").constData(), __FILE__, __LINE__);
    reported_ = true;
    // Restarting the clock gives the rejected window one more deadline to close before the program
    // is ended.
    openFor_.start();
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}
