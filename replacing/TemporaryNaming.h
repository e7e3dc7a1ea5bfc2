#pragma once
// How the temporary files of a replace are named: a fixed part that tells
// which file they are for, then random characters, so that a later save can
// find the ones it left for the same file and nothing else.

#include <string>
#include <string_view>

struct TemporaryNaming {
    std::string prefix;         // names the file being replaced
    std::string_view alphabet;  // of the random part
    int randomLength = 6;

    // A new name of this kind, drawn at random.
    std::string NewName() const;
    // Whether `name` is one of this kind: the prefix and exactly
    // `randomLength` characters of the alphabet.
    bool Names(std::string_view name) const;
};

// A short hidden name in the replaced file's folder, ".quillmarrow-" then 16
// hexadecimal digits of a digest of `targetName` (the file's name in its
// folder), a hyphen and six random letters or digits: 36 bytes whatever the
// file's name, so that a file whose name has the most bytes the system
// allows can still be replaced.
TemporaryNaming ShortHiddenNaming(std::string_view targetName);
