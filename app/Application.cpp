#include "Application.h"

#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <exception>

TQuillmarrowApplication::TQuillmarrowApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillmarrow"));
}

void TQuillmarrowApplication::ReportError(const QString& message)
{
    QMessageBox::critical(activeWindow(), applicationName(), message);
}

bool TQuillmarrowApplication::notify(QObject* receiver, QEvent* event)
{
    QString message;
    // A modal box opened while painting would re-enter painting: in that case
    // the report waits for the next pass of the event loop.
    const bool painting = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message = QStringLiteral("Unexpected error.");
    }
    if (painting)
        QTimer::singleShot(0, this, [message] { ReportError(message); });
    else
        ReportError(message);
    return false;
}
