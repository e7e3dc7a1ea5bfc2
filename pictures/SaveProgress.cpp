/*
 * Scales a step's own percent into its span of the whole save, and turns parts done into a
 * percent.
 */
#include "SaveProgress.h"

SaveProgress StepOfSave(const SaveProgress& whole, int from, int to)
{
    if (!whole)
        return {};
    // With from 20 and to 60, the step's 50 percent reports 20 + 40 * 50 / 100 = 40.
    return [whole, from, to](int percent) { whole(from + (to - from) * percent / 100); };
}

void ReportPart(const SaveProgress& progress, long long done, long long count)
{
    if (progress && count > 0)
        progress(static_cast<int>(done * 100 / count));
}
