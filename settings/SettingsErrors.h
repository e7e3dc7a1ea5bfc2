#pragma once
#include "ConvertError.h"  // EConvertError: a date-time with no calendar date

#include <stdexcept>

// Raised when the preferences cannot be written to permanent storage. The
// change that led to the save stays in memory and is saved by the next save
// that succeeds.
class EPreferencesSaveError : public std::runtime_error {
public:
    EPreferencesSaveError() : std::runtime_error("Error synchronizing user defaults") {}
};
