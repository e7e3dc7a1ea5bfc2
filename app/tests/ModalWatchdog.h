#pragma once
// Fails the running test when a modal window stays open: a box or dialog that
// nobody answers would otherwise block the test until CTest's time-out.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

// Lives for the whole test program, on the user-interface thread. A modal
// window open longer than the deadline fails the current test with a message
// that names it, and is closed (rejected) so the test can go on; one that
// will not close ends the program.
class ModalWatchdog : public QObject {
public:
    // Far longer than any answer takes, even under the sanitizers.
    static constexpr int DeadlineSeconds = 5;

    ModalWatchdog()
    {
        connect(&poll_, &QTimer::timeout, this, [this] { Check(); });
        poll_.start(100);
    }

protected:
    // A window hidden and shown again between two looks is a new wait.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == watched_ && event->type() == QEvent::Hide)
            Watch(nullptr);
        return false;
    }

private:
    void Watch(QWidget* modal)
    {
        if (watched_)
            watched_->removeEventFilter(this);
        watched_ = modal;
        reported_ = false;
        openFor_.start();
        if (modal)
            modal->installEventFilter(this);
    }

    void Check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != watched_) {
            Watch(modal);
            return;
        }
        if (!modal || openFor_.elapsed() < DeadlineSeconds * 1000)
            return;
        const QByteArray message = "A modal window was left open for " + QByteArray::number(DeadlineSeconds) +
                                   " s: " + Describe(modal);
        if (reported_)
            qFatal("%s; it did not close when rejected", message.constData());
        QTest::qFail(message + "; rejected so that the test goes on", __FILE__, __LINE__);
        reported_ = true;
        openFor_.start();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    static QByteArray Describe(QWidget* modal)
    {
        QString text = QString::fromLatin1(modal->metaObject()->className());
        if (!modal->objectName().isEmpty())
            text += u' ' + modal->objectName();
        text += QStringLiteral(" titled \"%1\"").arg(modal->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text += QStringLiteral(" saying \"%1\"").arg(box->text());
        return text.toUtf8();
    }

    QTimer poll_;
    QPointer<QWidget> watched_;
    QElapsedTimer openFor_;
    bool reported_ = false;  // the watched window was rejected once already
};
