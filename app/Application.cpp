#include "Application.h"

#include <QEvent>
#include <QMessageBox>
#include <QTimer>

TQuillmarrowApplication::TQuillmarrowApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillmarrow"));
}

void TQuillmarrowApplication::ReportError(std::exception_ptr error, bool later)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        message = QString::fromLocal8Bit(known.what());
    } catch (...) {
        message = QStringLiteral("Unexpected error.");
    }
    // No parent: the window that was active may be the splash, which hides
    // itself while the box is up.
    const auto show = [message] { QMessageBox::critical(nullptr, applicationName(), message); };
    if (later)
        QTimer::singleShot(0, qApp, show);
    else
        show();
}

bool TQuillmarrowApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A modal box opened while painting would re-enter painting.
        const bool painting = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
        ReportError(std::current_exception(), painting);
        return false;
    }
}
