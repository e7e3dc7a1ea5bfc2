#pragma once
// The run-time library's conversion error, raised by the settings store's
// date conversions and by the version comparison of the update notice. It
// lives apart from both so that neither library depends on the other.

#include <stdexcept>

// A text or date-time that cannot be converted; the message is the user's.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
