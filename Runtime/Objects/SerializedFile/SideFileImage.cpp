#include "Runtime/Objects/SerializedFile/SideFileImage.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

SideFileImage* ReadSideFileImage(const std::string& path)
{
    const UInt64 length = GetFileLength(path);
    if (length >= 0xFFFFFFFFu)
        return nullptr;
    UInt8* data = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemResource, length > 0 ? length : 1, 16));
    if (length > 0 && !ReadBytesFromFile(path, data, 0, length))
    {
        ORVEX_FREE(kMemResource, data);
        return nullptr;
    }
    SideFileImage* image = ORVEX_NEW(SideFileImage, kMemResource)();
    image->data = data;
    image->size = UInt32(length);
    return image;
}

void FreeSideFileImage(SideFileImage* image)
{
    if (image == nullptr)
        return;
    ORVEX_FREE(kMemResource, image->data);
    ORVEX_DELETE(image, kMemResource);
}
