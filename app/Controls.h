#pragma once
// Small controls that the windows share: a speed button that shows its hint,
// and a picture control that fills its parent button and reports clicks.

#include <QImage>
#include <QToolButton>
#include <QWidget>

#include <initializer_list>
#include <utility>

// Gives each control its name: the member's that holds it, by which tests
// find it.
void NameControls(std::initializer_list<std::pair<QObject*, const char*>> names);

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent, const QString& hint, int size = 32);
};

// A picture scaled to fill its own rectangle; a click emits Click. When it
// sits on a button, it fills the button and the button's click handler is
// reached only through this picture's own click.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent, const QImage& picture = QImage());

    const QImage& Picture() const { return picture_; }
    // Makes the picture fill its parent, now and on every resize of it.
    void FillParent();

signals:
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage picture_;
};
