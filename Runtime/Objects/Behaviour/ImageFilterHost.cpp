#include "Runtime/Objects/Behaviour/ImageFilterHost.h"

namespace ImageFilterHostDetail
{
IImageFilterHost* s_Host = nullptr;
}

IImageFilterHost* GetImageFilterHost()
{
    return ImageFilterHostDetail::s_Host;
}

void SetImageFilterHost(IImageFilterHost* host)
{
    ImageFilterHostDetail::s_Host = host;
}
