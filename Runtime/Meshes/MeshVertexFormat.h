#pragma once
// Vertex formats: one per distinct channel layout for the life of the program, each caching the
// device vertex declarations made for it. A declaration says, for each channel a program reads,
// which stream, offset and format feeds it: the format's own channels, the channels of an
// additional format whose streams follow the format's, a texture-coordinate channel borrowed from
// an earlier one, or the device's default data for channels a mesh lacks (its own streams after
// all others). AddDefaultStreams appends those default streams to a draw's stream list in the same
// order, so stream numbers in declaration and draw agree.
//
//   MeshVertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(0x0B);
//   VertexDeclaration* declaration = format->GetVertexDeclaration(bindings.channelMask);

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <map>

class GfxDevice;

class MeshVertexFormat
{
public:
    MeshVertexFormat(const VertexChannelsLayout& layout, UInt32 id, MemoryLabel label, bool useRealDevice = false);

    // The declaration on the current device (the real device when the format was made for it).
    VertexDeclaration* GetVertexDeclaration(UInt32 requestedChannels, const MeshVertexFormat* additional = nullptr);
    // The declaration on the given device; null without one.
    VertexDeclaration* GetVertexDeclaration(GfxDevice* device, UInt32 requestedChannels,
                                            const MeshVertexFormat* additional = nullptr);

    UInt32 GetID() const { return m_ID; }
    UInt32 GetChannelMask() const { return m_ChannelMask; }
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }
    // Streams the layout uses: the largest stream number of its channels, plus 1.
    int GetStreamCount() const;
    size_t GetCachedDeclarationCount() const { return m_Declarations.size(); }

private:
    struct CachedDeclaration
    {
        UInt32 requestedChannels;
        UInt32 additionalFormatID; // 0 = none
        VertexDeclaration* declaration;
    };

    UInt32 m_ID;
    UInt32 m_ChannelMask;
    VertexChannelsLayout m_Layout;
    dynamic_array<CachedDeclaration> m_Declarations; // by additional format id, then channels
    UInt32 m_DeviceSerial;                           // the device the cached declarations belong to
    bool m_UseRealDevice;
};

// The layout of the declaration a format gives for the requested channels on a device that has
// default data for the default channels.
VertexChannelsLayout BuildVertexDeclarationLayout(const MeshVertexFormat& format, UInt32 requestedChannels,
                                                  const MeshVertexFormat* additional, UInt32 defaultChannels);

// Appends to the draw's streams the device's default streams for the requested channels the draw
// does not provide (at most two); returns the new stream count.
int AddDefaultStreams(GfxDevice& device, VertexStreamSource* streams, int streamCount, UInt32 vertexCount,
                      UInt32 requestedChannels, UInt32 providedChannels);

// The formats of the program, by layout. Formats are never removed before the runtime cleans up,
// so pointers to them stay valid.
class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager();

    // The format of the layout, made on first request.
    MeshVertexFormat* GetFormatForLayout(const VertexChannelsLayout& layout);
    // The format of the channels of the mask, laid out one after another in stream 0 with the
    // default channel formats.
    MeshVertexFormat* GetVertexFormat(UInt32 channelMask);
    size_t GetFormatCount() const { return m_Formats.size(); }

private:
    typedef std::map<VertexChannelsLayout, MeshVertexFormat, std::less<VertexChannelsLayout>,
                     LabelledAllocator<std::pair<const VertexChannelsLayout, MeshVertexFormat>, kMemGeometry>>
        FormatMap;

    FormatMap m_Formats;
    UInt32 m_LastFormatID;
};

// The program's manager (from runtime start-up to cleanup).
MeshVertexFormatManager& GetMeshVertexFormatManager();
