/*
 * Names a modal window for failure messages: its class, its object name when set, its quoted title
 * and, for a message box, its quoted text, as UTF-8.
 */
#include "ModalDescription.h"

#include <QMessageBox>
#include <QString>

QByteArray DescribeModal(const QWidget* modal)
{
    QString text = QString::fromLatin1(modal->metaObject()->className());
    if (!modal->objectName().isEmpty())
        text += u' ' + modal->objectName();
    text += QStringLiteral(" titled \"%1\"").arg(modal->windowTitle());
    if (const auto* box = qobject_cast<const QMessageBox*>(modal))
        text += QStringLiteral(" saying \"%1\"").arg(box->text());
    return text.toUtf8();
}
