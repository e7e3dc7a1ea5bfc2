#pragma once
#include <stdexcept>

// Raised when the preferences cannot be written to permanent storage. The
// change that led to the save stays in memory and is saved by the next save
// that succeeds.
class EPreferencesSaveError : public std::runtime_error {
public:
    EPreferencesSaveError() : std::runtime_error("Error synchronizing user defaults") {}
};

// Raised when a date-time cannot be turned into a calendar date and back.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
