#pragma once

class QWidget;

// Centres a top-level window on the program's main window, or on its screen
// when no main window is shown.
void CentreOnMainWindow(QWidget* window);

// Centres `window` on the main window whenever it is shown, and again while
// it is shown whenever the main window moves or changes size. A window
// manager places the main window only once it has been mapped: a window
// shown together with it would otherwise stay where the unplaced main
// window was.
void KeepCentredOnMainWindow(QWidget* window);
