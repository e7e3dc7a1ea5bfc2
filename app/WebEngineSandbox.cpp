/*
 * For a root process whose engine flags are unset or only whitespace, overwrites them with the
 * option that turns the engine's sandbox off.
 */
#include "WebEngineSandbox.h"

#include <QtGlobal>

#include <unistd.h>

namespace {
const char* const ChromiumFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
}  // namespace

bool WebEngineNeedsNoSandbox(bool effectiveUserIsRoot, const QByteArray& userChromiumFlags)
{
    return effectiveUserIsRoot && userChromiumFlags.trimmed().isEmpty();
}

void PrepareWebEngineSandbox()
{
    if (WebEngineNeedsNoSandbox(geteuid() == 0, qgetenv(ChromiumFlags)))
        qputenv(ChromiumFlags, "--no-sandbox");
}
