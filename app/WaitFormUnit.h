#pragma once
// The progress window of one task: a title, a turning gear, an optional
// message with a progress bar, and a stop button that only hides the window.
// The task runs on the window's own worker thread; everything that touches
// a control, and the error and completion callbacks, run on the
// user-interface thread.

#include <QImage>
#include <QWidget>

#include <exception>
#include <functional>

class QLabel;
class QProgressBar;
class QToolButton;
class QVariantAnimation;
class TWaitForm;

using TWaitTask = std::function<void(TWaitForm*)>;
using TWaitErrorCallback = std::function<void(TWaitForm*, std::exception_ptr)>;

// A picture drawn to fit its rectangle, turned about its centre.
class TRotatingImage : public QWidget {
    Q_OBJECT
public:
    TRotatingImage(QWidget* parent, const QImage& picture);

    void SetRotationAngle(qreal degrees);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    qreal angle_ = 0;
};

class TWaitForm : public QWidget {
    Q_OBJECT
public:
    // Builds the window (hidden, no owner), sets its title and runs the task.
    // On return the window is shown and its worker thread started.
    static TWaitForm* CreateAndRun(const QString& ATitle, TWaitTask ATask, TWaitTask AOnComplete,
                                   TWaitErrorCallback AOnError);

    TWaitForm();

    // Shows the window, starts the gear and starts the worker thread, which
    // runs the task, then the error callback when the task raised, then the
    // completion callback (after the window has been hidden). Returns at once.
    virtual void Run(TWaitTask ATask, TWaitTask AOnComplete, TWaitErrorCallback AOnError);

    // Callable from any thread; each waits until the user-interface thread
    // has carried it out.
    void SetupProgress(const QString& AMessage, float AProgress, float AMin, float AMax);
    void UpdateProgress(const QString& AMessage, float AProgress);
    virtual void SetTitle(const QString& Value);
    virtual QString GetTitle();

    // True once the task has raised an exception.
    bool HadErrors() const { return FHadErrors; }

    void StopButtonClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* TitleLabel = nullptr;
    QWidget* ImageLayout = nullptr;
    TRotatingImage* WaitImage = nullptr;
    QVariantAnimation* WaitAnimation = nullptr;
    QWidget* ProgressLayout = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* ProgressLabel = nullptr;
    QToolButton* StopButton = nullptr;

    void PlaceControls();
    void PrepareFirstPaint();
    void DoErrorHandling(std::exception_ptr error, const TWaitErrorCallback& AOnError);
    void DoOnCompleted(const TWaitTask& AOnComplete);

    bool FHadErrors = false;
};
