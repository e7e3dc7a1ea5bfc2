#include "SecureWipe.h"

#include <cstdint>

void SecureWipe(void* data, std::size_t bytes)
{
    // Stores through a volatile pointer are observable behaviour: the
    // compiler may not drop them as dead, as it may drop a memset.
    volatile auto* target = static_cast<volatile std::uint8_t*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        target[i] = 0;
    }
}

void SecureWipe(std::u16string& text)
{
    // The whole buffer: a text that was once longer leaves characters
    // beyond its end.
    text.resize(text.capacity());
    SecureWipe(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}
