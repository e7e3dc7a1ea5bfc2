#pragma once
// What the tests see of a TTimer beyond its own interface.

class TTimer;

// Whether `timer` has a tick scheduled now.
bool IsCounting(const TTimer& timer);
