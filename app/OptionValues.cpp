/*
 * Defines the one shared option set and the command-line arguments.
 */
#include "OptionValues.h"

TOptionValues SharedOptionValues;
QStringList CommandLineArguments;

void MainUnitInitialization()
{
    SharedOptionValues = TOptionValues{};
}
