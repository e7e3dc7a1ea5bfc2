#pragma once
// The encoding options and the state of the shown picture, shared by the
// main window, its dialogs and the engine's callers. They belong to the
// user-interface thread; a run's worker reads them (and, when decoding,
// writes the header's values into them) only while no command may touch
// them.

#include "OutputSize.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// One set of the shared values; a new one holds the start values.
struct TOptionValues {
    std::int32_t TileSize = 1;
    std::int32_t TileSizeMin = 0;
    std::int32_t TileSizeMax = 0;
    bool FlagRotazione = true;
    bool EncodeColor = false;
    bool NoSave = false;
    bool TimeLimitOn = false;
    std::uint8_t TimeLimitSeconds = 0;
    TOutputSize OutputSize = TOutputSize::FullSize;
    bool PictureIsEncoded = false;
    std::int32_t ImageHeight = 0;
    std::int32_t ImageWidth = 0;
    QString CurrentFileName;
    QString CurrentFileExt;
    bool ReplaceLocked = false;
    char16_t RequestedOperation = 0;  // u'C', u'D', or 0 before the first command
    QString EnteredPassword;
    std::int32_t AboutAutoCloseMs = 0;
    bool FirstPaint = true;
};

// The process's one set.
extern TOptionValues SharedOptionValues;

// Each value by its own name, as the windows and the engine's callers use it.
inline std::int32_t& TileSize = SharedOptionValues.TileSize;
inline std::int32_t& TileSizeMin = SharedOptionValues.TileSizeMin;
inline std::int32_t& TileSizeMax = SharedOptionValues.TileSizeMax;
inline bool& FlagRotazione = SharedOptionValues.FlagRotazione;
inline bool& EncodeColor = SharedOptionValues.EncodeColor;
inline bool& NoSave = SharedOptionValues.NoSave;
inline bool& TimeLimitOn = SharedOptionValues.TimeLimitOn;
inline std::uint8_t& TimeLimitSeconds = SharedOptionValues.TimeLimitSeconds;
inline TOutputSize& OutputSize = SharedOptionValues.OutputSize;
inline bool& PictureIsEncoded = SharedOptionValues.PictureIsEncoded;
inline std::int32_t& ImageHeight = SharedOptionValues.ImageHeight;
inline std::int32_t& ImageWidth = SharedOptionValues.ImageWidth;
inline QString& CurrentFileName = SharedOptionValues.CurrentFileName;
inline QString& CurrentFileExt = SharedOptionValues.CurrentFileExt;
inline bool& ReplaceLocked = SharedOptionValues.ReplaceLocked;
inline char16_t& RequestedOperation = SharedOptionValues.RequestedOperation;
inline QString& EnteredPassword = SharedOptionValues.EnteredPassword;
inline std::int32_t& AboutAutoCloseMs = SharedOptionValues.AboutAutoCloseMs;
inline bool& FirstPaint = SharedOptionValues.FirstPaint;

// The divisors of the shorter picture side for the largest and the default
// tile size; they never change.
inline constexpr std::int32_t MaxTileDivisor = 2;
inline constexpr std::int32_t DefaultTileDivisor = 4;

// The program's command-line arguments, without the program's own name.
extern QStringList CommandLineArguments;

// The start-up work of the main window's unit: every shared value takes its
// start value.
void MainUnitInitialization();
