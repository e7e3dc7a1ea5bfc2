#pragma once
// A label that shows a web address in blue underlined text and opens it in
// the default browser when its text is clicked.

#include <QLabel>
#include <functional>

class TURLLabel : public QLabel {
    Q_OBJECT
public:
    explicit TURLLabel(QWidget* AOwner);

    // Called after every click on the text, whether or not it was opened.
    std::function<void(TURLLabel* Sender)> OnOpenURL;

    void EVTextClick();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
