/*
 * Builds a fixed-size, always-on-top about box that shows itself as soon as it is constructed,
 * with its labels stacked one under another below the logo. The constructor creates the labels and
 * the timer. It then calls FormCreate, which creates the link label, does the vertical layout and
 * shows the box, and last it names every control. FormCreate has to run before NameControls
 * because it is what creates URL_RZ73. Each activation raises the box, arms or disarms the timer
 * from AboutAutoCloseMs and writes the real version, and the timer's tick closes the box.
 */
#include "About.h"

#include "Controls.h"
#include "OptionValues.h"
#include "TTimer.h"
#include "URLLabel.h"
#include "WindowPlacement.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>

QPointer<TFrAbout> FrAbout;

namespace {

const char* const WebSiteAddress = "http://www.quillmarrow.example";
const char* const ContactMail = "info@quillmarrow.example";
const char* const CompanyName = "Quill Marrow Software";
const char* const RightsLine = "All rights reserved to Quill Marrow Software";

// Every label starts at the top left, as wide as the box and centred, so StackUnder only has to
// change its y; a pixelSize of 0 keeps the widget's default font size, as for the rights line.
QLabel* MakeLabel(QWidget* parent, const QString& text, int pixelSize, int height, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    label->setGeometry(0, 0, TFrAbout::FixedWidth, height);
    return label;
}

// Places `below` under `above` with the given gap.
void StackUnder(QWidget* below, const QWidget* above, int gap)
{
    // Only y changes: with the heights used here the logo ends at 201, the name goes to 206, the
    // version to 244, the contact line to 269, the link to 295, and the rights line ends at 385,
    // inside the 420-pixel box.
    below->move(below->x(), above->y() + above->height() + gap);
}

}  // namespace

QString GetAppVersionStr()
{
    return QString::fromLatin1(ProgramVersion) + QStringLiteral(" DeskTop");
}

TFrAbout::TFrAbout(QWidget* parent) : QDialog(parent)
{
    FrAbout = this;
    setWindowTitle(QStringLiteral("About Quill Marrow"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(FixedWidth, FixedHeight);

    ImageViewer1 = new QLabel(this);
    ImageViewer1->setGeometry(0, 0, FixedWidth, 201);
    ImageViewer1->setAutoFillBackground(true);
    QPalette background = ImageViewer1->palette();
    background.setColor(QPalette::Window, QColor::fromRgba(0xFFF0F0F0u));
    ImageViewer1->setPalette(background);
    ImageViewer1->setAlignment(Qt::AlignCenter);
    ImageViewer1->setPixmap(QPixmap(QStringLiteral(":/icons/logo.png")));

    Lb_NomeApp = MakeLabel(this, QStringLiteral("Quill Marrow"), 28, 33, true);
    Lb_Versione = MakeLabel(this, QStringLiteral("Versione 1.0"), 20, 24);
    Lb_ContctInf = MakeLabel(this, QStringLiteral("Contact information:"), 15, 25);
    Lb_InfoMail = MakeLabel(this, QString::fromLatin1(ContactMail), 14, 25);
    Label1 = MakeLabel(this, QString::fromLatin1(CompanyName), 14, 25);
    Lb_RightsReseved = MakeLabel(this, QString::fromLatin1(RightsLine), 0, 17);

    Timer1 = new TTimer(this, 3000, true);
    connect(Timer1, &TTimer::Timer, this, &TFrAbout::Timer1Timer);

    // At start the box is shown before the window manager has placed the
    // main window: it follows the main window to its place.
    KeepCentredOnMainWindow(this);
    FormCreate();
    NameControls({{ImageViewer1, "ImageViewer1"},
                  {Lb_NomeApp, "Lb_NomeApp"},
                  {Lb_Versione, "Lb_Versione"},
                  {Lb_ContctInf, "Lb_ContctInf"},
                  {URL_RZ73, "URL_RZ73"},
                  {Lb_InfoMail, "Lb_InfoMail"},
                  {Label1, "Label1"},
                  {Lb_RightsReseved, "Lb_RightsReseved"},
                  {Timer1, "Timer1"}});
}

void TFrAbout::FormCreate()
{
    StackUnder(Lb_NomeApp, ImageViewer1, 5);
    StackUnder(Lb_Versione, Lb_NomeApp, 5);
    StackUnder(Lb_ContctInf, Lb_Versione, 1);

    URL_RZ73 = new TURLLabel(this);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(14);
    font.setUnderline(true);
    URL_RZ73->setFont(font);
    URL_RZ73->setAlignment(Qt::AlignCenter);
    // Unlike the other labels the link is inset 8 pixels and is 281 wide, and it is placed
    // straight under the contact line by hand rather than through StackUnder.
    URL_RZ73->setGeometry(8, Lb_ContctInf->y() + Lb_ContctInf->height() + 1, 281, 20);
    URL_RZ73->setText(QString::fromLatin1(WebSiteAddress));

    StackUnder(Lb_InfoMail, URL_RZ73, 1);
    StackUnder(Label1, Lb_InfoMail, 1);
    StackUnder(Lb_RightsReseved, Label1, 1);

    show();
}

void TFrAbout::FormActivate()
{
    raise();
    // A setting of 0 leaves the timer off, so the box stays until the user closes it.
    if (AboutAutoCloseMs != 0) {
        Timer1->SetEnabled(true);
        Timer1->SetInterval(AboutAutoCloseMs);
    } else {
        Timer1->SetEnabled(false);
    }
    // Replaces the constructor's placeholder text with, for example, "Version 1.0.14 DeskTop", and
    // does so on every activation.
    Lb_Versione->setText(QStringLiteral("Version ") + GetAppVersionStr());
}

void TFrAbout::Timer1Timer()
{
    Timer1->SetInterval(2000);
    close();
}

void TFrAbout::FormResize()
{
    // setFixedSize already bounds the size; this puts the width and height back to 301 x 420
    // should a resize still get through.
    if (width() != FixedWidth)
        resize(FixedWidth, height());
    if (height() != FixedHeight)
        resize(width(), FixedHeight);
}

bool TFrAbout::event(QEvent* event)
{
    // Runs on every activation, not only the first, and the event still goes on to QDialog
    // afterwards.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TFrAbout::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}
