// The update service's reply body.
#include "FuzzSupport.h"
#include "core/UpdateChecker.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Only a reply the parser accepts, read as status 200, has its version compared with the
    // running one.
    if (const auto reply = UpdateChecker::parseReply (200, data, size))
        UpdateChecker::isNewerVersion (reply->latestVersion, UpdateChecker::getCurrentVersion());
    return 0;
}
