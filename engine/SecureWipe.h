#pragma once
// Wiping secrets (the password, the key drawn from it, the hash and key
// stream states) once they have served, so that they do not linger in freed
// memory, in a core dump or in the swap of a later process.

#include <cstddef>
#include <string>
#include <type_traits>

// Sets `bytes` bytes at `data` to zero with stores the compiler must keep,
// even when the memory is never read again.
void SecureWipe(void* data, std::size_t bytes);

// Wipes the text and whatever its buffer held before, then empties it.
void SecureWipe(std::u16string& text);

// A value that is wiped when it goes, every copy of it: for keys and the
// states they are derived in, also when an error ends the work early.
template <class T>
struct TSecret {
    static_assert(std::is_trivially_copyable_v<T>, "only plain bytes can be wiped in place");

    T Value{};

    TSecret() = default;
    TSecret(const TSecret&) = default;
    TSecret& operator=(const TSecret&) = default;
    ~TSecret() { SecureWipe(&Value, sizeof Value); }
};
