#pragma once
// The program's start up to its application object.

#include <memory>

#include "Application.h"

// What the program does before its application object exists: the web
// engine's sandbox decision and its shared graphics contexts, every unit's
// start-up work and the image codecs.
void PrepareProgramStart();

// The program's start up to its windows: PrepareProgramStart, the
// application object, and the user's arguments in CommandLineArguments.
// Without a display it only writes one line to stderr that says so, and
// answers nothing.
std::unique_ptr<TQuillmarrowApplication> StartApplication(int argc, char** argv);
