#pragma once
// The errors of a replace, each an std::error_code whose message is ready
// to be shown after the file's name: the system's, and the program's own
// refusals.

#include <cerrno>
#include <system_error>

// The error of the system call that has just failed.
inline std::error_code LastSystemError()
{
    return {errno, std::generic_category()};
}

enum class ReplaceRefusal {
    // The name leads through a link that another user made in a folder that
    // everybody may write to (such as /tmp): the system itself refuses to
    // follow such a link, since its owner may point it anywhere.
    LinkOfAnotherUser = 1,
    // What the name leads to is neither a regular file nor missing (a named
    // pipe, a device, a socket): a save would put a file in its place.
    NotARegularFile,
};

std::error_code make_error_code(ReplaceRefusal refusal);

template <>
struct std::is_error_code_enum<ReplaceRefusal> : std::true_type {};
