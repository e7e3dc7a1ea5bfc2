/*
 * Gives the program's own refusals an error category, so that a ReplaceRefusal turns into an
 * std::error_code whose message is the reason.
 */
#include "ReplaceErrors.h"

#include <string>

namespace {

class ReplaceRefusalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "replace"; }
    std::string message(int value) const override
    {
        switch (static_cast<ReplaceRefusal>(value)) {
        case ReplaceRefusal::LinkOfAnotherUser:
            return "it is a link that another user made in a folder open to everyone, and such links are not "
                   "followed";
        case ReplaceRefusal::NotARegularFile:
            return "it is not a regular file";
        }
        // A value that no case names, such as 0, gets this general message.
        return "refused";
    }
};

}  // namespace

std::error_code make_error_code(ReplaceRefusal refusal)
{
    // Error categories are compared by address, so every code must share this one object.
    static const ReplaceRefusalCategory category;
    return {static_cast<int>(refusal), category};
}
