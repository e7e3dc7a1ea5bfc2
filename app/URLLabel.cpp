/*
 * Styles the label as a link and turns a left-button release inside it into opening its text in
 * the browser, then calling OnOpenURL.
 */
#include "URLLabel.h"

#include "CallURLBrowser.h"

#include <QMouseEvent>

TURLLabel::TURLLabel(QWidget* AOwner) : QLabel(AOwner)
{
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, QColor::fromRgba(0xFF0000FFu));
    setPalette(blue);
    setCursor(Qt::PointingHandCursor);
}

void TURLLabel::EVTextClick()
{
    CallBrowser::Open(text());
    if (OnOpenURL)
        OnOpenURL(this);
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the label and released outside it opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        EVTextClick();
    QLabel::mouseReleaseEvent(event);
}
