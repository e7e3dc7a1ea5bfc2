#include "Application.h"

#include "About.h"
#include "DialogPopups.h"
#include "ErrorReport.h"
#include "FileNameBytes.h"
#include "GetPassword.h"
#include "GetPasswordDecode.h"
#include "ShowHTMLMessages.h"
#include "Unit1.h"
#include "ZazavAredideForm.h"

#include <QEvent>
#include <QWidget>

namespace {

// The command line that Qt is given: the program's name alone. Qt keeps a
// reference to both for the life of the application object, of which there
// is one at a time.
int programNameCount = 1;
char fallbackProgramName[] = "quillmarrow";
char* programNameOnly[] = {fallbackProgramName, nullptr};

char** ProgramNameOnly(int argc, char** argv)
{
    programNameCount = 1;
    programNameOnly[0] = argc > 0 && argv[0] ? argv[0] : fallbackProgramName;
    return programNameOnly;
}

// Each argument is a file's name as the system has it, bytes that need not
// be UTF-8: it is held without loss, so that it opens that very file.
QStringList UserArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << FileNameFromBytes(argv[i]);
    return arguments;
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

TQuillmarrowApplication::TQuillmarrowApplication(int argc, char** argv)
    : QApplication(programNameCount, ProgramNameOnly(argc, argv)), userArguments_(UserArgumentsOf(argc, argv))
{
    setApplicationName(QStringLiteral("Quillmarrow"));
    installEventFilter(new DialogPopupsCloser(this));
}

TQuillmarrowApplication::~TQuillmarrowApplication()
{
    DestroyWindows();
}

void TQuillmarrowApplication::CreateWindows()
{
    // Each constructor assigns its reference first and then runs its
    // creation handler.
    windows_.emplace_back(new TZazavAredideForm());
    ZazavAredideForm->installEventFilter(new QuitOnMainWindowClose(ZazavAredideForm));
    ZazavAredideForm->show();
    windows_.emplace_back(new TFGetPassword());
    windows_.emplace_back(new TGetPasswordDecode_Form());
    windows_.emplace_back(new TFShowHTMLMessage());
    windows_.emplace_back(new TFrAbout());
    windows_.emplace_back(new TForm1());
    if (FrAbout->isVisible()) {
        FrAbout->raise();
        FrAbout->activateWindow();
    }
}

void TQuillmarrowApplication::DestroyWindows()
{
    while (!windows_.empty())
        windows_.pop_back();
}

bool TQuillmarrowApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A modal box opened while painting would re-enter painting.
        const bool painting = event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest;
        ReportError(std::current_exception(), painting);
        return false;
    }
}
