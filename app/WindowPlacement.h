#pragma once

class QWidget;

// Centres a top-level window on the program's main window, or on its screen
// when no main window is shown.
void CentreOnMainWindow(QWidget* window);
