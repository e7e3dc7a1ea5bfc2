#include "Application.h"

#include "ErrorReport.h"

#include <QEvent>
#include <QFile>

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

QStringList UserArgumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    return arguments;
}

}  // namespace

TQuillmarrowApplication::TQuillmarrowApplication(int argc, char** argv)
    : QApplication(programNameCount, ProgramNameOnly(argc, argv)), userArguments_(UserArgumentsOf(argc, argv))
{
    setApplicationName(QStringLiteral("Quillmarrow"));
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
