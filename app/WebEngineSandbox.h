#pragma once
// The news window's web engine runs its pages in Chromium's sandbox. Chromium
// refuses that sandbox to root, and the refusal ends the whole program the
// first time a page loads. Started by root, the program therefore turns the
// sandbox off itself, unless the user has chosen the engine's flags
// (QTWEBENGINE_CHROMIUM_FLAGS); for every other user the sandbox stays on.

#include <QByteArray>

// True when the web engine must start without its sandbox: the effective
// user is root and no flags of the user's own are set.
bool WebEngineNeedsNoSandbox(bool effectiveUserIsRoot, const QByteArray& userChromiumFlags);

// Applies that decision to this process's environment. Called first thing at
// start, before any thread runs or the engine starts.
void PrepareWebEngineSandbox();
