#pragma once
// The update download's error box.

// The download's error handler in the program: queues a plain message box
// with the error to the application object, shown on the user-interface
// thread. Called on the download thread; it neither blocks nor touches a
// window.
void QueueDownloadErrorBox(int ErrorCode, bool Fatal, bool Remote);
