#pragma once
// The news window: the news page in a web view, with "Forward", "Close" and
// "Back" in the status bar. Created once at start; closing hides it, and
// every show loads the news page again.

#include <QDialog>
#include <QPointer>

class QPushButton;
class QStatusBar;
class QWebEngineView;

class TFShowHTMLMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFShowHTMLMessage(QWidget* parent = nullptr);

    void FormCreate();
    void FormShow();
    void BT_ShowHTMLMessagesBackClick();
    void BT_ShowHTMLMessagesForwardClick();
    void BT_ShowHTMLMessagesCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWebEngineView* WebBrowser1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPushButton* BT_ShowHTMLMessagesForward = nullptr;
    QPushButton* BT_ShowHTMLMessagesClose = nullptr;
    QPushButton* BT_ShowHTMLMessagesBack = nullptr;

    // Loads the published news page; false when there is none.
    bool NavigateToNewsPage();
    void PlaceControls();
};

// The news window, set by its constructor before its creation handler runs;
// empty again once the window is destroyed.
extern QPointer<TFShowHTMLMessage> FShowHTMLMessage;
