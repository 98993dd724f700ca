#pragma once
// The mesh layer's vertex formats, as the device base uses them: the immediate-mode stream keeps a
// vertex format of its own vertex and gets its vertex declarations from it (so that channels a
// program reads but the stream lacks are fed like a mesh's). The mesh layer sits above the device
// and installs these functions when the runtime initialises; a build without it leaves the slot
// empty and the stream asks the device for the declaration of its layout itself.

#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class MeshVertexFormat;

struct MeshVertexFormatService
{
    // A vertex format of the layout, owned by the caller (allocated under the label).
    MeshVertexFormat* (*createFormat)(const VertexChannelsLayout& layout, MemoryLabel label);
    void (*destroyFormat)(MeshVertexFormat* format, MemoryLabel label);
    // The declaration on the device for the channels a program reads.
    VertexDeclaration* (*getVertexDeclaration)(MeshVertexFormat* format, GfxDevice& device, UInt32 requestedChannels);
};

// Null empties the slot.
void SetMeshVertexFormatService(const MeshVertexFormatService* service);
const MeshVertexFormatService* GetMeshVertexFormatService();
