#pragma once
// The option values that the picture header carries: an encoding run
// writes them into the header, a decoding run and a header test take them
// from it.

#include <cstdint>

struct TScramblingOptions {
    std::int32_t DimBox = 1;    // tile edge in pixels
    bool FlagRotazione = true;  // tiles are turned
    bool FlagColore = false;    // the colour key is added
    bool NoSave = false;        // the decoded picture may not be saved
    bool TimeLimitOn = false;   // the decoded picture is cleared after TimeLimitSeconds
    std::uint8_t TimeLimitSeconds = 0;

    bool operator==(const TScramblingOptions&) const = default;
};

// The same six values where the design passes them one by one by
// reference: read together, and written back together.
struct TScramblingOptionRefs {
    std::int32_t& DimBox;
    bool& FlagRotazione;
    bool& FlagColore;
    bool& NoSave;
    bool& TimeLimitOn;
    std::uint8_t& TimeLimitSeconds;

    TScramblingOptions Get() const
    {
        return {DimBox, FlagRotazione, FlagColore, NoSave, TimeLimitOn, TimeLimitSeconds};
    }

    void Set(const TScramblingOptions& options) const
    {
        DimBox = options.DimBox;
        FlagRotazione = options.FlagRotazione;
        FlagColore = options.FlagColore;
        NoSave = options.NoSave;
        TimeLimitOn = options.TimeLimitOn;
        TimeLimitSeconds = options.TimeLimitSeconds;
    }
};
