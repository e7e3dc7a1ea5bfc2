#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "KeyStream.h"
#include "OperationCodes.h"
#include "SecureWipe.h"
#include "cHash.h"

namespace {

TEST(SecureWipe, ZeroesExactlyTheBytesAsked)
{
    std::array<std::uint8_t, 8> bytes;
    bytes.fill(0xA5);
    SecureWipe(bytes.data() + 2, 4);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{0xA5, 0xA5, 0, 0, 0, 0, 0xA5, 0xA5}));
}

// A text is wiped in its own buffer, also beyond its end, where a longer
// text it once was left characters; short texts live inside the string.
TEST(SecureWipe, TextIsWipedInItsWholeBuffer)
{
    for (const std::u16string& secret : {std::u16string(u"pw"), std::u16string(u"a password longer than the string")}) {
        std::u16string text = secret;
        text.resize(1);
        const char16_t* buffer = text.data();
        const std::size_t capacity = text.capacity();
        SecureWipe(text);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(text.data(), buffer) << "the buffer is kept, not swapped for a clean one";
        EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char16_t unit) { return unit == 0; }))
            << secret.size() << " units";
    }
}

// Every copy of a secret is wiped when it goes.
TEST(SecureWipe, ASecretIsWipedWhenItGoes)
{
    alignas(TSecret<std::uint64_t>) unsigned char storage[sizeof(TSecret<std::uint64_t>)];
    auto* secret = new (storage) TSecret<std::uint64_t>;
    secret->Value = 0x0123456789ABCDEFu;
    secret->~TSecret();
    EXPECT_TRUE(std::all_of(storage, storage + sizeof storage, [](unsigned char byte) { return byte == 0; }));
}

#if defined(__SANITIZE_THREAD__)
constexpr bool RunsUnderThreadSanitizer = true;
#elif defined(__has_feature)
constexpr bool RunsUnderThreadSanitizer = __has_feature(thread_sanitizer);
#else
constexpr bool RunsUnderThreadSanitizer = false;
#endif

// What the tests below look for in the stack: the frames of the functions
// a test has called lie below its own, and what a function did not wipe
// stays there after it has returned.
constexpr std::size_t ScannedStack = 512 * 1024;

using Bytes = std::vector<std::uint8_t>;

// Zeroes the stack below the caller, so that whatever is found there later
// was left by what ran in between.
[[gnu::noinline]] void ClearStackBelow()
{
    volatile std::uint8_t area[ScannedStack];
    for (std::size_t i = 0; i < ScannedStack; ++i) {
        area[i] = 0;
    }
    static_cast<void>(area[0]);
}

// Runs `work` well below the caller's frame, so that the scan that the
// caller makes next does not overwrite what `work` left.
[[gnu::noinline]] void RunBelow(const std::function<void()>& work)
{
    volatile std::uint8_t gap[8192];
    gap[0] = 0;
    work();
    gap[sizeof gap - 1] = 0;
}

// Whether the 32-bit cells from `cells` on hold as many distinct values
// below 256 as an RC4 state of 256 such cells would: a state that a later
// call has partly overwritten is still recognised.
constexpr int Rc4CellsLooked = 64;

__attribute__((no_sanitize("address", "thread"))) bool IsRc4State(const volatile std::uint32_t* cells)
{
    std::array<bool, 256> seen{};
    for (int n = 0; n < Rc4CellsLooked; ++n) {
        const std::uint32_t value = cells[n];
        if (value > 255 || seen[value]) {
            return false;
        }
        seen[value] = true;
    }
    return true;
}

// Which of the secrets (byte sequences) lie in the stack below the caller's
// frame, and whether an RC4 state does. Memory that no live object owns is
// read here: hidden from the sanitizers, and nothing is called during the
// scan that could overwrite it.
struct StackFindings {
    std::vector<bool> secrets;
    bool rc4State = false;
};

[[gnu::noinline]] __attribute__((no_sanitize("address", "thread"))) StackFindings
ScanStackBelow(const std::vector<Bytes>& secrets)
{
    volatile std::uint8_t here = 0;
    // The scan's own frame and the red zone below the stack pointer are skipped.
    const auto top = reinterpret_cast<std::uintptr_t>(&here) - 1024;
    const auto bottom = top - ScannedStack + 1024;
    std::array<bool, 8> found{};
    bool rc4State = false;
    for (std::uintptr_t at = bottom; at < top; ++at) {
        const auto* bytes = reinterpret_cast<const volatile std::uint8_t*>(at);
        for (std::size_t s = 0; s < secrets.size() && s < found.size(); ++s) {
            const Bytes& secret = secrets[s];
            if (at + secret.size() > top) {
                continue;
            }
            std::size_t i = 0;
            while (i < secret.size() && bytes[i] == secret[i]) {
                ++i;
            }
            found[s] = found[s] || i == secret.size();
        }
        if (at % 4 == 0 && at + 4 * Rc4CellsLooked <= top && !rc4State) {
            rc4State = IsRc4State(reinterpret_cast<const volatile std::uint32_t*>(at));
        }
    }
    StackFindings findings;
    findings.secrets.assign(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(secrets.size()));
    findings.rc4State = rc4State;
    return findings;
}

// What `work` leaves of the secrets in the stack. It runs a few times
// before: the first calls through a function's link slot have the dynamic
// linker save the vector registers on the stack, which may hold a secret
// just copied, and starting the first threads takes more than one path; no
// wipe can reach those copies, and later calls do not make them.
StackFindings LeftOnTheStack(const std::function<void()>& work, const std::vector<Bytes>& secrets)
{
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
        work();
    }
    ClearStackBelow();
    RunBelow(work);
    return ScanStackBelow(secrets);
}

// The bytes as the 32-bit words that SHA-256 reads them as (most
// significant byte first), in this machine's order: how the message
// schedule holds a block, and the hash state its digest.
Bytes AsBigEndianWords(const Bytes& bytes)
{
    Bytes words(bytes.size());
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const std::uint32_t word = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                                   (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
        std::memcpy(&words[i], &word, 4);
    }
    return words;
}

// A password of 64 distinct bytes, none of them 0.
Bytes PasswordBytes()
{
    Bytes bytes(64);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(0x41 + (i * 37) % 190);
    }
    return bytes;
}

Bytes FirstBytes(const Bytes& bytes, std::size_t count)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes LastBytes(const Bytes& bytes, std::size_t count)
{
    return Bytes(bytes.end() - static_cast<std::ptrdiff_t>(count), bytes.end());
}

// The stack is searched for what a wipe should have cleared: the scan
// first finds secrets that a function leaves on purpose, so that it is
// known to see the frames of functions that have returned.
TEST(SecureWipe, TheScanFindsWhatAReturnedFunctionLeft)
{
    const Bytes secret = FirstBytes(PasswordBytes(), 16);
    const StackFindings findings = LeftOnTheStack(
        [&secret] {
            volatile std::uint8_t copy[16];
            volatile std::uint32_t state[256];
            for (std::size_t i = 0; i < 16; ++i) {
                copy[i] = secret[i];
            }
            for (std::uint32_t n = 0; n < 256; ++n) {
                state[n] = (n * 7 + 3) & 0xFF;
            }
            static_cast<void>(copy[0] + state[0]);
        },
        {secret});
    EXPECT_TRUE(findings.secrets[0]) << "the scan does not see the stack that a returned function used";
    EXPECT_TRUE(findings.rc4State) << "the scan does not recognise an RC4 state";
}

// The password's bytes, the message schedule that holds them as words, the
// final block, the digest and key derived from them, and the RC4 state
// keyed with it are wiped once they have served, however deep they lay.
// Each call is all that its case runs (its outputs lie elsewhere), so that
// nothing called after it overwrites what it may have left.
TEST(SecureWipe, DerivingTheKeyLeavesNoTraceOnTheStack)
{
    if (RunsUnderThreadSanitizer) {
        GTEST_SKIP() << "ThreadSanitizer's run-time saves the registers on the stack at moments of its own, "
                        "with whatever secret they hold; the other builds run this test";
    }
    const Bytes password = PasswordBytes();
    const Bytes passwordWords = AsBigEndianWords(password);
    const TSHA256Bytes digest = CalcSHA256(password.data(), static_cast<std::int32_t>(password.size()));
    const Bytes key(digest.begin(), digest.end());
    const Bytes shortPassword = FirstBytes(password, 20);
    const TSHA256Bytes shortDigest = CalcSHA256(shortPassword.data(), 20);
    const Bytes shortKey(shortDigest.begin(), shortDigest.end());
    const std::u16string unicodePassword(password.begin(), password.end());

    TSHA256Digest hashState;
    SHA256InitDigest(hashState);
    std::unique_ptr<TSHA256Bytes> shortResult;
    std::vector<std::int32_t> moves(12);
    std::vector<std::uint8_t> turns(12);
    TMatImageIn colourKey(2, 2);
    const struct {
        const char* name;
        std::function<void()> work;
        std::vector<Bytes> secrets;
        std::vector<const char*> secretNames;
        bool keyStream;
    } cases[] = {
        {"compressing one block of the password",
         [&] { TransformSHA256Buffer(hashState, password.data()); },
         {FirstBytes(passwordWords, 16), LastBytes(passwordWords, 16)},
         {"the message schedule's first words", "the message schedule's last block words"},
         false},
        // The result is made straight in its own place, away from the stack.
        {"the digest of a short password",
         [&] { shortResult.reset(new TSHA256Bytes(CalcSHA256(shortPassword.data(), 20))); },
         {FirstBytes(shortPassword, 16), FirstBytes(AsBigEndianWords(shortPassword), 16), FirstBytes(shortKey, 16)},
         {"the final block", "the message schedule", "the hash state"},
         false},
        {"the key of a run's plan",
         [&] { GenVettScrambling(moves, turns, colourKey, 2, 3, 4, unicodePassword, true, true); },
         {FirstBytes(password, 16), FirstBytes(passwordWords, 16), FirstBytes(key, 16),
          FirstBytes(AsBigEndianWords(key), 16)},
         {"the password's bytes", "the message schedule", "the key", "the hash state"},
         true},
    };
    for (const auto& c : cases) {
        const StackFindings findings = LeftOnTheStack(c.work, c.secrets);
        for (std::size_t s = 0; s < c.secrets.size(); ++s) {
            EXPECT_FALSE(findings.secrets[s]) << c.name << " left " << c.secretNames[s] << " on the stack";
        }
        if (c.keyStream) {
            EXPECT_FALSE(findings.rc4State) << c.name << " left the RC4 state on the stack";
        }
    }
}

}  // namespace
