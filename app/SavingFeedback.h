#pragma once
// What the main window shows while it saves a picture. The save runs on the
// user-interface thread, which waits for the cores that encode: the window
// is painted before the save starts (no closed dialog left on it), the busy
// cursor stands for the save's length, and the status line follows the save.

#include <QLabel>
#include <QString>
#include <QWidget>

class SavingFeedback {
public:
    // Sets the busy cursor and "Saving <file name> …" in the status line, and
    // paints the whole window at once, `view` (the content of a scroll area,
    // which a repaint of the window leaves out) included.
    SavingFeedback(QWidget& window, QWidget& view, QLabel& statusLine, const QString& path);
    // Puts the status line's text and the cursor back, however the save ended.
    ~SavingFeedback();
    SavingFeedback(const SavingFeedback&) = delete;
    SavingFeedback& operator=(const SavingFeedback&) = delete;

    // The save's progress callback: the percent done, painted at once.
    void Show(int percent);

private:
    QLabel& statusLine_;
    const QString previousText_;
    const QString saving_;
    int shownPercent_ = -1;
};
