#pragma once
// What the benchmarks of the program's Qt side share: the kernel's account of
// the process's memory, and the main window's run path around the engine.

#include <QImage>

#include <cstdint>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "ScramblingRun.h"

// A field of the kernel's account of this process, in kB ("VmRSS", "VmHWM").
inline std::int64_t StatusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoll(line.substr(field.size() + 1));
        }
    }
    return 0;
}

// Starts the peak resident memory (VmHWM) afresh from the present size.
inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The window's run path: the working picture, the engine's run, the result picture.
inline QImage RunPath(const QImage& shown, char16_t op, std::int32_t tileSize, std::int32_t& result)
{
    const QImagePicture work = WorkingPicture(shown, op, TOutputSize::FullSize, tileSize);
    TScramblingOptions options;
    options.DimBox = tileSize;
    TScramblingResult run = RunScrambling(work, BenchPassword, op, options);
    result = run.EsitoCodifica;
    return ResultPicture(run);
}
