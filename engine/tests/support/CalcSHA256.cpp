/*
 * Hashes a whole buffer in one call: whole 64-byte blocks go through SHA256Buf, and the tail goes
 * through SHA256FinalBuf.
 */
#include "CalcSHA256.h"

#include <cstring>

#include "SecureWipe.h"

TSHA256Bytes CalcSHA256(const void* Buf, std::int32_t BufSize)
{
    TSecret<TSHA256Digest> digest;
    SHA256InitDigest(digest.Value);
    const std::int32_t length = BufSize < 0 ? 0 : BufSize;
    // 130 bytes split into 128 block bytes and a 2-byte tail.
    const std::int32_t whole = length - length % 64;
    if (whole > 0) {
        SHA256Buf(digest.Value, Buf, whole);
    }
    SHA256FinalBuf(digest.Value, static_cast<const std::uint8_t*>(Buf) + whole, length - whole, BufSize);
    TSHA256Bytes result;
    std::memcpy(result.data(), digest.Value.data(), result.size());
    return result;
}
