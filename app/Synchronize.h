#pragma once
// Synchronous hand-over of a procedure to the user-interface thread.

#include <functional>

// Runs `procedure` on the user-interface thread and returns once it has run.
// Called on the user-interface thread itself, it runs the procedure at once.
// An exception raised by the procedure is raised again in the calling thread.
// The user-interface thread must be running its event loop for a call from
// another thread to return.
void Synchronize(const std::function<void()>& procedure);
