/*
 * Builds the error text on the calling thread and hands a copy of it to the application object,
 * whose thread later shows it in a modal box; with no application object nothing is shown.
 */
#include "DownloadErrorBox.h"

#include "UpdateDownload.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>

void QueueDownloadErrorBox(int ErrorCode, bool Fatal, bool Remote)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    const QString message = DownloadErrorMessage(ErrorCode, Fatal, Remote);
    QMetaObject::invokeMethod(
        application,
        [message] {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quillmarrow"), message, QMessageBox::Ok);
            box.exec();
        },
        Qt::QueuedConnection);
}
