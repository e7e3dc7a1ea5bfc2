#include "SavingFeedback.h"

#include <QApplication>

#include "FileNameBytes.h"
#include "PicturePaths.h"

SavingFeedback::SavingFeedback(QWidget& window, QWidget& view, QLabel& statusLine, const QString& path)
    : statusLine_(statusLine), previousText_(statusLine.text()),
      saving_(QStringLiteral("Saving %1 …").arg(ShownFileName(ExtractFileName(path))))
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    statusLine_.setText(saving_);
    // Nothing else is painted until the save is over: the dialog that has
    // just closed would stay on the window.
    window.repaint();
    view.repaint();
}

SavingFeedback::~SavingFeedback()
{
    statusLine_.setText(previousText_);
    QApplication::restoreOverrideCursor();
}

void SavingFeedback::Show(int percent)
{
    if (percent == shownPercent_)
        return;
    shownPercent_ = percent;
    statusLine_.setText(QStringLiteral("%1 %2 %").arg(saving_).arg(percent));
    statusLine_.repaint();
}
