#include "ErrorReport.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

QString ErrorText(const std::exception_ptr& error, const QString& otherwise)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        return QString::fromUtf8(known.what());
    } catch (...) {
        return otherwise;
    }
}

void ReportError(const std::exception_ptr& error, bool later)
{
    const QString message = ErrorText(error, QStringLiteral("Unexpected error."));
    // No parent: the window that was active may be the splash, which hides
    // itself while the box is up.
    const auto show = [message] { QMessageBox::critical(nullptr, QCoreApplication::applicationName(), message); };
    if (later)
        QTimer::singleShot(0, qApp, show);
    else
        show();
}
