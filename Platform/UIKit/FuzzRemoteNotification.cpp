// libFuzzer target: the bytes as a remote notification's payload text, read into a property list
// within its bounds (size, nesting, element count) and parsed as the platform parses a received
// payload. A damaged text is refused with a sentence; a parsed record keeps only values of the
// right types. Seeds: the folder fuzz_remote_notification_seeds beside this file; keywords:
// fuzz_remote_notification.dict. The UI stand-in's tests replay the seeds. Run with
//   ./dev fuzz fuzz_remote_notification 600
#include "Platform/UIKit/RemoteNotificationPayload.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzTargetSupport::AddDictionary(argc, argv, ORVEX_FUZZ_DICTIONARY);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PropertyList payload;
    std::string error;
    if (!ReadPropertyListJSON(reinterpret_cast<const char*>(data), size, payload, error))
    {
        if (error.empty() || !payload.Is(PropertyList::kNull))
            std::abort(); // a refusal always says why and leaves nothing behind
        return 0;
    }
    const RemoteNotificationRecord record = ParseRemoteNotification(payload);
    if (!record.userInfo.Is(PropertyList::kNull) && !record.userInfo.Is(PropertyList::kDictionary))
        std::abort();
    return 0;
}
