#pragma once
// The socket plumbing of the tests' own servers on 127.0.0.1.

#include <atomic>

// A listening socket on 127.0.0.1 at a port the kernel chooses; `port`
// receives it.
int ListenOnLoopback(int backlog, int& port);

// Waits for fd to become readable, checking `stop` every 20 ms.
bool WaitReadable(int fd, const std::atomic<bool>& stop);
