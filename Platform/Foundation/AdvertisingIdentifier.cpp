#include "Platform/Foundation/AdvertisingIdentifier.h"

// This platform has no advertising-identifier service, and an identifier that follows the user
// across applications may only be handed out with the user's consent, which nothing here can ask
// for. So there is no identifier and tracking is off.
bool GetPlatformAdvertisingIdentifier(std::string&, bool& trackingEnabled)
{
    trackingEnabled = false;
    return false;
}
