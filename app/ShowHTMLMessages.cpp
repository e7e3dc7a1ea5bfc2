/*
 * Builds the news dialog by hand: a web view above a status bar that holds three buttons, all
 * placed by fixed sizes at every resize. The published info URL is loaded at creation and again at
 * every show. A show without a URL rejects the dialog through a queued call. The buttons step the
 * web view's history or close the dialog.
 */
#include "ShowHTMLMessages.h"

#include "Controls.h"
#include "UpdateDownload.h"

#include <QMetaObject>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <QWebEngineView>

QPointer<TFShowHTMLMessage> FShowHTMLMessage;

namespace {
// Pixel sizes for PlaceControls: the status bar's height at the dialog's bottom, and the buttons'
// size and gaps inside that bar.
constexpr int StatusBarHeight = 26;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 22;
constexpr int ButtonSideGap = 30;
constexpr int ButtonTopGap = 2;
}  // namespace

TFShowHTMLMessage::TFShowHTMLMessage(QWidget* parent) : QDialog(parent)
{
    FShowHTMLMessage = this;
    setWindowTitle(QStringLiteral("Quillmarrow"));

    WebBrowser1 = new QWebEngineView(this);
    // Stays hidden until NavigateToNewsPage has a URL to load.
    WebBrowser1->setVisible(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    const auto makeButton = [this](const QString& text, void (TFShowHTMLMessage::*handler)()) {
        auto* button = new QPushButton(text, StatusBar1);
        // Keeps each button from becoming the dialog's default button when it has focus, so Enter
        // does not press it.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
        return button;
    };
    BT_ShowHTMLMessagesForward =
        makeButton(QStringLiteral("Forward"), &TFShowHTMLMessage::BT_ShowHTMLMessagesForwardClick);
    BT_ShowHTMLMessagesClose = makeButton(QStringLiteral("Close"), &TFShowHTMLMessage::BT_ShowHTMLMessagesCloseClick);
    BT_ShowHTMLMessagesBack = makeButton(QStringLiteral("Back"), &TFShowHTMLMessage::BT_ShowHTMLMessagesBackClick);

    NameControls({{WebBrowser1, "WebBrowser1"},
                  {StatusBar1, "StatusBar1"},
                  {BT_ShowHTMLMessagesForward, "BT_ShowHTMLMessagesForward"},
                  {BT_ShowHTMLMessagesClose, "BT_ShowHTMLMessagesClose"},
                  {BT_ShowHTMLMessagesBack, "BT_ShowHTMLMessagesBack"}});
    resize(640, 480);
    PlaceControls();
    // Runs after the controls are placed and after FShowHTMLMessage is set.
    FormCreate();
}

bool TFShowHTMLMessage::NavigateToNewsPage()
{
    const QString infoURL = PublishedUpdateValues().InfoURL;
    if (infoURL.isEmpty())
        return false;
    WebBrowser1->setVisible(true);
    WebBrowser1->setUrl(QUrl(infoURL));
    return true;
}

void TFShowHTMLMessage::FormCreate()
{
    NavigateToNewsPage();
}

void TFShowHTMLMessage::FormShow()
{
    // Closing from inside the show would race the modal loop being set up.
    if (!NavigateToNewsPage())
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TFShowHTMLMessage::BT_ShowHTMLMessagesBackClick()
{
    WebBrowser1->back();
}

void TFShowHTMLMessage::BT_ShowHTMLMessagesForwardClick()
{
    WebBrowser1->forward();
}

void TFShowHTMLMessage::BT_ShowHTMLMessagesCloseClick()
{
    close();
}

void TFShowHTMLMessage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFShowHTMLMessage::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    PlaceControls();
}

void TFShowHTMLMessage::PlaceControls()
{
    const int width = this->width();
    const int height = this->height();
    WebBrowser1->setGeometry(0, 0, width, height - StatusBarHeight);
    StatusBar1->setGeometry(0, height - StatusBarHeight, width, StatusBarHeight);
    // Button positions are relative to the status bar. Forward sits 30 pixels from the left, Close
    // is centred and Back sits 30 from the right. At the constructor's width of 640 that gives x =
    // 30, 280 and 530.
    BT_ShowHTMLMessagesForward->setGeometry(ButtonSideGap, ButtonTopGap, ButtonWidth, ButtonHeight);
    BT_ShowHTMLMessagesClose->setGeometry((width - ButtonWidth) / 2, ButtonTopGap, ButtonWidth, ButtonHeight);
    BT_ShowHTMLMessagesBack->setGeometry(width - ButtonSideGap - ButtonWidth, ButtonTopGap, ButtonWidth, ButtonHeight);
}
