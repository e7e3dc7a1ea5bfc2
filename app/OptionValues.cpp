#include "OptionValues.h"

std::int32_t TileSize = 1;
std::int32_t TileSizeMin = 0;
std::int32_t TileSizeMax = 0;
const std::int32_t MaxTileDivisor = 2;
const std::int32_t DefaultTileDivisor = 4;
bool FlagRotazione = true;
bool EncodeColor = false;
bool NoSave = false;
bool TimeLimitOn = false;
std::uint8_t TimeLimitSeconds = 0;
std::int32_t OutputSize = 0;
bool PictureIsEncoded = false;
std::int32_t ImageHeight = 0;
std::int32_t ImageWidth = 0;
QString CurrentFileName;
QString CurrentFileExt;
bool ReplaceLocked = false;
char16_t RequestedOperation = 0;
QString EnteredPassword;
std::int32_t AboutAutoCloseMs = 0;
bool FirstPaint = true;
QStringList CommandLineArguments;

void MainUnitInitialization()
{
    TileSize = 1;
    TileSizeMin = 0;
    TileSizeMax = 0;
    FlagRotazione = true;
    EncodeColor = false;
    NoSave = false;
    TimeLimitOn = false;
    TimeLimitSeconds = 0;
    OutputSize = 0;
    PictureIsEncoded = false;
    ImageHeight = 0;
    ImageWidth = 0;
    CurrentFileName.clear();
    CurrentFileExt.clear();
    ReplaceLocked = false;
    RequestedOperation = 0;
    EnteredPassword.clear();
    AboutAutoCloseMs = 0;
    FirstPaint = true;
}
