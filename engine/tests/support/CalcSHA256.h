#pragma once
// The SHA-256 digest of a whole buffer in one call, through the routines that
// the key derivation feeds the password through piece by piece.

#include <cstdint>

#include "cHash.h"

TSHA256Bytes CalcSHA256(const void* Buf, std::int32_t BufSize);
