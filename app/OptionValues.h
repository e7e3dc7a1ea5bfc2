#pragma once
// The encoding options and the state of the shown picture, shared by the
// main window, its dialogs and the engine's callers. They belong to the
// user-interface thread; a run's worker reads them (and, when decoding,
// writes the header's values into them) only while no command may touch
// them.

#include <QString>
#include <QStringList>
#include <cstdint>

extern std::int32_t TileSize;
extern std::int32_t TileSizeMin;
extern std::int32_t TileSizeMax;
extern const std::int32_t MaxTileDivisor;      // 2
extern const std::int32_t DefaultTileDivisor;  // 4
extern bool FlagRotazione;
extern bool EncodeColor;
extern bool NoSave;
extern bool TimeLimitOn;
extern std::uint8_t TimeLimitSeconds;
extern std::int32_t OutputSize;  // 0 full size, 1 at most 950, 2 at most 1200
extern bool PictureIsEncoded;
extern std::int32_t ImageHeight;
extern std::int32_t ImageWidth;
extern QString CurrentFileName;
extern QString CurrentFileExt;
extern bool ReplaceLocked;
extern char16_t RequestedOperation;  // u'C', u'D', or 0 before the first command
extern QString EnteredPassword;
extern std::int32_t AboutAutoCloseMs;
extern bool FirstPaint;
// The program's command-line arguments, without the program's own name.
extern QStringList CommandLineArguments;

// The start-up work of the main window's unit: every value above takes its
// start value.
void MainUnitInitialization();
