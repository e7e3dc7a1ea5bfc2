#include "WaitFormUnit.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QVariantAnimation>

#include <exception>
#include <thread>
#include <utility>

#include "Synchronize.h"
#include "WindowPlacement.h"

namespace {

constexpr int TitleHeight = 105;
constexpr int ProgressHeight = 77;

}  // namespace

TRotatingImage::TRotatingImage(QWidget* parent, const QImage& picture) : QWidget(parent), picture_(picture) {}

void TRotatingImage::SetRotationAngle(qreal degrees)
{
    angle_ = degrees;
    update();
}

void TRotatingImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle_);
    painter.drawImage(QRectF(-fitted.width() / 2.0, -fitted.height() / 2.0, fitted.width(), fitted.height()), picture_);
}

TWaitForm* TWaitForm::CreateAndRun(const QString& ATitle, TWaitTask ATask, TWaitTask AOnComplete,
                                   TWaitErrorCallback AOnError)
{
    auto* window = new TWaitForm();
    window->SetTitle(ATitle);
    window->Run(std::move(ATask), std::move(AOnComplete), std::move(AOnError));
    return window;
}

TWaitForm::TWaitForm() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setWindowTitle("Form2");
    // Closing only hides the window, and a hidden progress window must never
    // end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(336, 405);

    TitleLabel = new QLabel("Title text here...", this);
    TitleLabel->setObjectName("TitleLabel");
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setWordWrap(true);

    ImageLayout = new QWidget(this);
    ImageLayout->setObjectName("ImageLayout");
    WaitImage = new TRotatingImage(ImageLayout, QImage(":/icons/gear.png"));
    WaitImage->setObjectName("WaitImage");
    WaitAnimation = new QVariantAnimation(WaitImage);
    WaitAnimation->setObjectName("WaitAnimation");
    WaitAnimation->setStartValue(0.0);
    WaitAnimation->setEndValue(360.0);
    WaitAnimation->setDuration(5000);
    WaitAnimation->setLoopCount(-1);
    connect(WaitAnimation, &QVariantAnimation::valueChanged, WaitImage,
            [this](const QVariant& angle) { WaitImage->SetRotationAngle(angle.toReal()); });

    ProgressLayout = new QWidget(this);
    ProgressLayout->setObjectName("ProgressLayout");
    ProgressBar = new QProgressBar(ProgressLayout);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    Label1 = new QLabel("ProgressLabel", ProgressLayout);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->hide();
    ProgressLabel = new QLabel("ProgressLabel", ProgressLayout);
    ProgressLabel->setObjectName("ProgressLabel");
    ProgressLabel->setAlignment(Qt::AlignCenter);
    ProgressLabel->hide();
    StopButton = new QToolButton(ProgressLayout);
    StopButton->setObjectName("StopButton");
    StopButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    StopButton->setIconSize(QSize(40, 40));
    StopButton->setAutoRaise(true);
    connect(StopButton, &QToolButton::clicked, this, &TWaitForm::StopButtonClick);

    PlaceControls();
}

// The controls keep their distances to the edges they are anchored to.
void TWaitForm::PlaceControls()
{
    const int w = width();
    const int h = height();
    TitleLabel->setGeometry(0, 0, w, TitleHeight);
    ImageLayout->setGeometry(0, TitleHeight, w, h - TitleHeight - ProgressHeight);
    WaitImage->setGeometry(8, 9, ImageLayout->width() - 16, ImageLayout->height() - 14);
    ProgressLayout->setGeometry(0, h - ProgressHeight, w, ProgressHeight);
    ProgressBar->setGeometry(9, 10, w - 18, 10);
    Label1->setGeometry(32, 16, w - 60, 25);
    ProgressLabel->setGeometry(35, 48, w - 71, 25);
    StopButton->setGeometry(w - 56, 20, 48, 48);
}

void TWaitForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceControls();
}

// Everything the first paint needs is done while the window is still
// hidden: style and fonts resolved, controls placed, the native window made,
// and one paint into an off-screen picture, which also loads the icon and
// glyph caches. Once mapped, the window then draws its contents at once,
// even while the task's threads keep every core busy.
void TWaitForm::PrepareFirstPaint()
{
    ensurePolished();
    PlaceControls();
    create();
    QImage offScreen(size(), QImage::Format_ARGB32_Premultiplied);
    render(&offScreen);
}

void TWaitForm::Run(TWaitTask ATask, TWaitTask AOnComplete, TWaitErrorCallback AOnError)
{
    PrepareFirstPaint();
    CentreOnMainWindow(this);
    show();
    raise();
    WaitAnimation->start();
    FHadErrors = false;
    // The thread is not kept: it ends by itself, and after the completion
    // hand-over it no longer touches the window, so the window may be
    // released from the completion callback on.
    std::thread([this, title = TitleLabel->text(), task = std::move(ATask), onComplete = std::move(AOnComplete),
                 onError = std::move(AOnError)] {
        try {
            try {
                task(this);
            } catch (...) {
                DoErrorHandling(std::current_exception(), onError);
            }
            DoOnCompleted(onComplete);
        } catch (const std::exception& error) {
            // An error or completion callback raised, or the hand-over found
            // the application gone: nobody is left to tell, the worker ends.
            qWarning("Progress window \"%s\": the worker ends on an error after the task: %s", qPrintable(title),
                     error.what());
        } catch (...) {
            qWarning("Progress window \"%s\": the worker ends on an unknown error after the task", qPrintable(title));
        }
    }).detach();
}

void TWaitForm::DoErrorHandling(std::exception_ptr error, const TWaitErrorCallback& AOnError)
{
    Synchronize([&] {
        FHadErrors = true;
        if (AOnError)
            AOnError(this, error);
    });
}

void TWaitForm::DoOnCompleted(const TWaitTask& AOnComplete)
{
    Synchronize([&] {
        WaitAnimation->stop();
        close();
        if (AOnComplete)
            AOnComplete(this);
    });
}

void TWaitForm::SetupProgress(const QString& AMessage, float AProgress, float AMin, float AMax)
{
    Synchronize([&] {
        ProgressBar->setMinimum(qRound(AMin));
        ProgressBar->setMaximum(qRound(AMax));
        ProgressBar->setValue(qRound(AProgress));
        Label1->setText(AMessage);
        Label1->setVisible(!AMessage.isEmpty());
        ProgressBar->setVisible(AProgress > 0);
    });
}

void TWaitForm::UpdateProgress(const QString& AMessage, float AProgress)
{
    Synchronize([&] {
        ProgressBar->setValue(qRound(AProgress));
        ProgressLabel->setText(AMessage);
        if (AMessage == "%") {
            // A bar without a range has no share done yet.
            const double share =
                ProgressBar->maximum() > 0 ? double(ProgressBar->value()) / ProgressBar->maximum() * 100 : 0.0;
            ProgressLabel->setText(QLocale().toString(share, 'f', 1) + "%");
        }
        ProgressBar->setVisible(AProgress > 0);
        ProgressLabel->setVisible(!AMessage.isEmpty());
    });
}

void TWaitForm::SetTitle(const QString& Value)
{
    Synchronize([&] { TitleLabel->setText(Value); });
}

QString TWaitForm::GetTitle()
{
    QString title;
    Synchronize([&] { title = TitleLabel->text(); });
    return title;
}

void TWaitForm::StopButtonClick()
{
    close();
}
