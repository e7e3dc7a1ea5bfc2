#pragma once
// How far a save has come, for a window that shows it.

#include <functional>

// Called on the thread that saves, with the part of the save done in percent:
// from 0 to 100, never decreasing, possibly the same value more than once.
using SaveProgress = std::function<void(int percent)>;

// The progress of one step of a save that makes up `from` to `to` percent of
// the whole: the step's own 0 to 100 percent reach `whole` scaled to that span.
SaveProgress StepOfSave(const SaveProgress& whole, int from, int to);

// Reports `done` of `count` parts of a step as its percent.
void ReportPart(const SaveProgress& progress, long long done, long long count);
