/*
 * Turns a channel layout plus the set of channels a program reads into a device vertex
 * declaration, and builds the matching list of vertex streams for a draw. Both paths go through
 * PlanDefaultStreams, which decides the channels that read default data and the order of the
 * default streams; stream numbers agree only while both are given the same channel masks. The
 * manager keeps one format per layout in a map, and each format keeps a sorted cache of
 * declarations that is emptied when the device serial changes. Start-up creates the manager and
 * registers a small function table for the device base; cleanup undoes both.
 */
#include "Runtime/Meshes/MeshVertexFormat.h"

#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshVertexFormatService.h"
#include "Runtime/Meshes/ChannelLayout.h"

#include <algorithm>
#include <cstring>

namespace MeshVertexFormatDetail
{
// The four texture-coordinate channels: a program may read one the data lacks from an earlier one.
const UInt32 kTexCoordChannels = 0x78;

// The values double as indices into the table of stream numbers in BuildVertexDeclarationLayout
// and are passed on to GetDefaultVertexStream, so they must stay 0 and 1.
enum DefaultStreamKind
{
    kGeneralDefaults = 0,      // opaque white colour, zero texture coordinates and position
    kNormalTangentDefaults = 1 // normal (0, 0, 1), tangent (1, 0, 0, 0)
};

// Where the device's default data for a channel lies in its default stream (colour x 4 each).
const UInt8 kDefaultOffsets[kShaderChannelCount] = {4, 0, 0, 4, 4, 4, 4, 4};

bool IsTexCoord(int channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
}

// Which channels read default data, and the order in which the default streams are first needed:
// both the declaration and the draw's stream list number the streams by it.
struct DefaultStreamPlan
{
    SInt8 kindOfChannel[kShaderChannelCount]; // DefaultStreamKind, or -1
    int order[2];                             // kinds in the order they are first needed
    int count;
};

// Walks the channels in ascending order and gives each default kind a place the first time a
// channel needs it. With position provided and normal, colour and tangent requested, the normal
// puts kind 1 first, the colour puts kind 0 second, and the tangent reuses the first, so count is
// 2.
DefaultStreamPlan PlanDefaultStreams(UInt32 requested, UInt32 provided, UInt32 defaultChannels)
{
    DefaultStreamPlan plan;
    std::memset(plan.kindOfChannel, -1, sizeof(plan.kindOfChannel));
    plan.count = 0;
    bool texCoordProvided = false;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const UInt32 bit = 1U << c;
        const bool present = (provided & bit) != 0;
        // Borrowing looks only at lower-numbered texture coordinates, and comes before default
        // data. BuildVertexDeclarationLayout applies the same precedence; if the two differed, a
        // channel could point at a stream the plan never reserved.
        const bool borrowed = !present && IsTexCoord(c) && texCoordProvided;
        if (IsTexCoord(c) && present)
            texCoordProvided = true;
        if ((requested & bit) == 0 || present || borrowed || (defaultChannels & bit) == 0)
            continue;
        const int kind =
            c == kShaderChannelNormal || c == kShaderChannelTangent ? kNormalTangentDefaults : kGeneralDefaults;
        plan.kindOfChannel[c] = static_cast<SInt8>(kind);
        // A kind is appended only when not yet listed, so the two entries of order are enough.
        if (std::find(plan.order, plan.order + plan.count, kind) == plan.order + plan.count)
            plan.order[plan.count++] = kind;
    }
    return plan;
}

// Gaps in the numbering count too: channels in streams 0 and 2 give 3. A layout without valid
// channels gives 0.
int StreamCountOf(const VertexChannelsLayout& layout)
{
    int count = 0;
    for (const ChannelInfo& channel : layout.channels)
    {
        if (channel.IsValid())
            count = std::max(count, channel.stream + 1);
    }
    return count;
}

// The sort order of the declaration cache. The binary search and the insertion both depend on it,
// and the declaration pointer takes no part.
template<typename Entry>
bool DeclarationLess(const Entry& a, const Entry& b)
{
    return a.additionalFormatID != b.additionalFormatID ? a.additionalFormatID < b.additionalFormatID
                                                        : a.requestedChannels < b.requestedChannels;
}

// The manager and the functions through which the device base reaches vertex formats.
MeshVertexFormatManager* s_Manager = nullptr;

MeshVertexFormat* CreateFormatForService(const VertexChannelsLayout& layout, MemoryLabel label)
{
    // Id 0 lies outside the manager's numbering, which starts at 1; in a cache key it means no
    // additional format.
    return ORVEX_NEW(MeshVertexFormat, label)(layout, 0, label);
}

void DestroyFormatForService(MeshVertexFormat* format, MemoryLabel label)
{
    ORVEX_DELETE(format, label);
}

VertexDeclaration* GetDeclarationForService(MeshVertexFormat* format, GfxDevice& device, UInt32 requestedChannels)
{
    return format->GetVertexDeclaration(&device, requestedChannels, nullptr);
}

const MeshVertexFormatService s_Service = {&CreateFormatForService, &DestroyFormatForService,
                                           &GetDeclarationForService};

// Can run more than once: a later call keeps the existing manager, and with it the formats callers
// point to, and only registers the service again.
void InitializeMeshVertexFormats(void*)
{
    if (s_Manager == nullptr)
        s_Manager = ORVEX_NEW_ALIGNED(MeshVertexFormatManager, kMemDefault, 16)();
    SetMeshVertexFormatService(&s_Service);
}

void CleanupMeshVertexFormats(void*)
{
    // The service is withdrawn before the manager goes. Deleting the manager destroys its formats,
    // so pointers obtained from it end here.
    SetMeshVertexFormatService(nullptr);
    ORVEX_DELETE(s_Manager, kMemDefault);
    s_Manager = nullptr;
}

RuntimeInitializeAndCleanup s_Registration(&InitializeMeshVertexFormats, &CleanupMeshVertexFormats, 0);
}

MeshVertexFormat::MeshVertexFormat(const VertexChannelsLayout& layout, UInt32 id, MemoryLabel label, bool useRealDevice)
    : m_ID(id), m_ChannelMask(::GetChannelMask(layout)), m_Layout(layout), m_Declarations(label), m_DeviceSerial(0),
      m_UseRealDevice(useRealDevice)
{
}

int MeshVertexFormat::GetStreamCount() const
{
    return MeshVertexFormatDetail::StreamCountOf(m_Layout);
}

// For each requested channel the first source that exists wins: the additional format, the format
// itself, an earlier texture coordinate, then default data. A channel with none of these stays
// zeroed.
VertexChannelsLayout BuildVertexDeclarationLayout(const MeshVertexFormat& format, UInt32 requestedChannels,
                                                  const MeshVertexFormat* additional, UInt32 defaultChannels)
{
    using namespace MeshVertexFormatDetail;
    const int streamCount = format.GetStreamCount();
    int nextStream = streamCount;

    // The additional format's streams follow this format's.
    VertexChannelsLayout extra = {};
    UInt32 provided = format.GetChannelMask();
    if (additional != nullptr)
    {
        extra = additional->GetLayout();
        for (ChannelInfo& channel : extra.channels)
        {
            // With one stream in the base format, the additional format's stream 0 becomes stream
            // 1. Only the local copy of its layout is renumbered.
            if (channel.IsValid())
                channel.stream = static_cast<UInt8>(channel.stream + streamCount);
        }
        nextStream += additional->GetStreamCount();
        provided |= additional->GetChannelMask();
    }

    const DefaultStreamPlan plan = PlanDefaultStreams(requestedChannels, provided, defaultChannels);
    int defaultStreams[2] = {-1, -1};
    for (int i = 0; i < plan.count; ++i)
        defaultStreams[plan.order[i]] = nextStream + i;

    VertexChannelsLayout declaration = {};
    const ChannelInfo* lastTexCoord = nullptr;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo* record = &format.GetLayout().channels[c];
        if (extra.channels[c].IsValid())
            record = &extra.channels[c];
        // Noted before the request test, so a texture coordinate the program does not read can
        // still feed a later one that it does.
        if (IsTexCoord(c) && record->IsValid())
            lastTexCoord = record;
        if ((requestedChannels & (1U << c)) == 0)
            continue;
        if (record->IsValid())
            declaration.channels[c] = *record;
        else if (IsTexCoord(c) && lastTexCoord != nullptr)
            declaration.channels[c] = *lastTexCoord;
        else if (plan.kindOfChannel[c] != -1)
            declaration.channels[c] = ChannelInfo{static_cast<UInt8>(defaultStreams[plan.kindOfChannel[c]]),
                                                  kDefaultOffsets[c], kChannelFormatColor, 4};
    }
    return declaration;
}

// Chooses the device on each call, so a change of current device is noticed by the serial check in
// the other overload.
VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(UInt32 requestedChannels, const MeshVertexFormat* additional)
{
    return GetVertexDeclaration(m_UseRealDevice ? GetRealGfxDevice() : GetGfxDevice(), requestedChannels, additional);
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(GfxDevice* device, UInt32 requestedChannels,
                                                          const MeshVertexFormat* additional)
{
    using namespace MeshVertexFormatDetail;
    if (device == nullptr)
        return nullptr;
    // Declarations belong to the device that made them; another device starts the cache afresh.
    if (m_DeviceSerial != device->GetSerialNumber())
    {
        // Only the pointers are dropped; nothing is released here. The serial is compared rather
        // than the address, since a new device may be placed where an old one was.
        m_Declarations.clear();
        m_DeviceSerial = device->GetSerialNumber();
    }

    const UInt32 defaultChannels = GetGraphicsCaps().substituteChannelMask;
    const UInt32 additionalMask = additional != nullptr ? additional->GetChannelMask() : 0;
    // Channels nothing can feed do not make a declaration of their own.
    requestedChannels &= m_ChannelMask | additionalMask | defaultChannels | kTexCoordChannels;
    const UInt32 additionalID = additional != nullptr ? additional->GetID() : 0;

    const CachedDeclaration key = {requestedChannels, additionalID, nullptr};
    // The search also yields the insertion point that keeps the array sorted. It is used further
    // down, so the array must not change in between.
    CachedDeclaration* found =
        std::lower_bound(m_Declarations.begin(), m_Declarations.end(), key, &DeclarationLess<CachedDeclaration>);
    if (found != m_Declarations.end() && found->additionalFormatID == additionalID &&
        found->requestedChannels == requestedChannels)
        return found->declaration;

    const VertexChannelsLayout layout =
        BuildVertexDeclarationLayout(*this, requestedChannels, additional, defaultChannels);
    VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
    m_Declarations.insert(found, CachedDeclaration{requestedChannels, additionalID, declaration});
    return declaration;
}

// The array needs room for two more entries. For the numbers to match the declaration, streamCount
// must cover the streams of the format and any additional format, and providedChannels must be the
// union of their masks.
int AddDefaultStreams(GfxDevice& device, VertexStreamSource* streams, int streamCount, UInt32 vertexCount,
                      UInt32 requestedChannels, UInt32 providedChannels)
{
    using namespace MeshVertexFormatDetail;
    const DefaultStreamPlan plan =
        PlanDefaultStreams(requestedChannels, providedChannels, GetGraphicsCaps().substituteChannelMask);
    for (int i = 0; i < plan.count; ++i)
        GetDefaultVertexStream(streams[streamCount++], device, plan.order[i], static_cast<int>(vertexCount));
    return streamCount;
}

// --- Manager -------------------------------------------------------------------------------------

MeshVertexFormatManager::MeshVertexFormatManager() : m_LastFormatID(0) {}

// Ids are handed out only for new layouts, starting at 1. They identify an additional format in
// the cache keys, so two formats of one manager must not share an id.
MeshVertexFormat* MeshVertexFormatManager::GetFormatForLayout(const VertexChannelsLayout& layout)
{
    auto found = m_Formats.find(layout);
    if (found != m_Formats.end())
        return &found->second;
    ++m_LastFormatID;
    // Builds the format in place inside its map node. Later insertions do not move map nodes, so
    // the returned pointer remains valid.
    auto inserted = m_Formats.emplace(std::piecewise_construct, std::forward_as_tuple(layout),
                                      std::forward_as_tuple(layout, m_LastFormatID, kMemGeometry));
    return &inserted.first->second;
}

// Goes through the layout lookup, so a mask and an explicit layout equal to its default one share
// a single format.
MeshVertexFormat* MeshVertexFormatManager::GetVertexFormat(UInt32 channelMask)
{
    VertexChannelsLayout layout = {};
    BuildDefaultChannelLayout(channelMask, kDefaultChannelFormats, layout);
    return GetFormatForLayout(layout);
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    using namespace MeshVertexFormatDetail;
    // Covers calls made before the start-up callback has run; that callback then finds the manager
    // already there.
    if (s_Manager == nullptr)
        InitializeMeshVertexFormats(nullptr);
    return *s_Manager;
}
