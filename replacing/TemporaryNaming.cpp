#include "TemporaryNaming.h"

#include <cstdint>
#include <random>

namespace {

// FNV-1a, 64 bits: a digest only to tell apart the files of one folder, not
// a defence; a file it wrongly takes for one of ours would still have to be
// ours, unlocked, regular and bear such a name to be removed.
std::uint64_t NameDigest(std::string_view name)
{
    std::uint64_t digest = 0xcbf29ce484222325u;
    for (const char byte : name) {
        digest ^= static_cast<unsigned char>(byte);
        digest *= 0x100000001b3u;
    }
    return digest;
}

constexpr std::string_view LowerLettersAndDigits = "abcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

std::string TemporaryNaming::NewName() const
{
    // Saves run on several threads at once: each has its own generator.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string name = prefix;
    for (int i = 0; i < randomLength; ++i)
        name += alphabet[pick(random)];
    return name;
}

bool TemporaryNaming::Names(std::string_view name) const
{
    if (name.size() != prefix.size() + std::size_t(randomLength) || !name.starts_with(prefix))
        return false;
    return name.find_first_not_of(alphabet, prefix.size()) == std::string_view::npos;
}

TemporaryNaming ShortHiddenNaming(std::string_view targetName)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string prefix = ".quillmarrow-";
    const std::uint64_t digest = NameDigest(targetName);
    for (int shift = 60; shift >= 0; shift -= 4)
        prefix += Hex[(digest >> shift) & 0xF];
    prefix += '-';
    return {prefix, LowerLettersAndDigits, 6};
}
