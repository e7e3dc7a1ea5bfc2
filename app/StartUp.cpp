#include "StartUp.h"

#include "About.h"
#include "DisplayCheck.h"
#include "GetPassword.h"
#include "GetPasswordDecode.h"
#include "ImageCodecs.h"
#include "OptionValues.h"
#include "ShowHTMLMessages.h"
#include "Unit1.h"
#include "WebEngineSandbox.h"
#include "ZazavAredideForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {

QList<QWidget*>& OwnedWindows()
{
    static QList<QWidget*> windows;
    return windows;
}

// Ends the event loop when the main window closes, even while the splash,
// a dialog or a progress window is still open.
class QuitOnMainWindowClose : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            QCoreApplication::quit();
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void AdoptWindow(QWidget* window)
{
    OwnedWindows().append(window);
}

void PrepareProgramStart()
{
    // The environment is changed before any thread could read it.
    PrepareWebEngineSandbox();
    // The news window's web engine shares graphics contexts with the
    // program's windows; it must be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    MainUnitInitialization();
    InitImageCodecs();
}

std::unique_ptr<TQuillmarrowApplication> StartApplication(int argc, char** argv)
{
    const TDisplayCheck display;
    if (!display.Problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(display.Problem()));
        return nullptr;
    }
    PrepareProgramStart();
    // Made while the check still holds its connection to the display.
    auto application = std::make_unique<TQuillmarrowApplication>(argc, argv);
    CommandLineArguments = application->UserArguments();
    return application;
}

void CreateStartupWindows()
{
    // Each constructor assigns its reference first and then runs its
    // creation handler.
    AdoptWindow(new TZazavAredideForm());
    ZazavAredideForm->installEventFilter(new QuitOnMainWindowClose(ZazavAredideForm));
    ZazavAredideForm->show();
    AdoptWindow(new TFGetPassword());
    AdoptWindow(new TGetPasswordDecode_Form());
    AdoptWindow(new TFShowHTMLMessage());
    AdoptWindow(new TFrAbout());
    AdoptWindow(new TForm1());
    if (FrAbout->isVisible()) {
        FrAbout->raise();
        FrAbout->activateWindow();
    }
}

void DestroyWindows()
{
    QList<QWidget*>& windows = OwnedWindows();
    while (!windows.isEmpty())
        delete windows.takeLast();
}
