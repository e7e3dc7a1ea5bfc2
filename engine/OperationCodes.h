#pragma once
// The operation of a run: compared exactly, upper case.

inline constexpr char16_t OpEncode = u'C';
inline constexpr char16_t OpDecode = u'D';
