#pragma once
// The program's windows from start to exit.

#include <QList>
#include <memory>

#include "Application.h"

class QWidget;

// What the program does before its application object exists: the web
// engine's sandbox decision and its shared graphics contexts, every unit's
// start-up work and the image codecs.
void PrepareProgramStart();

// The program's start up to its windows: PrepareProgramStart, the
// application object, and the user's arguments in CommandLineArguments.
// Without a display it only writes one line to stderr that says so, and
// answers nothing.
std::unique_ptr<TQuillmarrowApplication> StartApplication(int argc, char** argv);

// Creates the six windows in their fixed order (main window, encoding
// dialog, decoding dialog, news window, about box, test form), each
// reachable through its reference before its creation handler runs, then
// shows the main window with the about box active over it. Closing the main
// window ends the event loop, whatever other window is still open.
void CreateStartupWindows();

// Takes a window created later into the same ownership.
void AdoptWindow(QWidget* window);

// Destroys the owned windows, the last created first.
void DestroyWindows();
