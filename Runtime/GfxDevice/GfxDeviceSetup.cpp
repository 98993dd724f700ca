/*
 * Turns the selected API number into a renderer, the renderer into a row of a constant table, and
 * the row into a device made by whichever function a back end registered for it. Registration and
 * selection therefore have to come before creation. A created device is published in a file-wide
 * pointer and bound to its back buffer; a second pointer, with an owning thread, holds the real
 * device when a client stands in front. The remaining functions work on a device passed to them or
 * on the published one, except the texture-id map, which has its own lock.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace GfxDeviceSetupDetail
{
GfxDevice* s_Device = nullptr;
GfxDevice* s_RealDevice = nullptr;
// Atomic because the drawing thread may store its id while other threads compare theirs against
// it.
std::atomic<std::thread::id> s_RealDeviceOwner;
int s_ThreadingMode = 0;
// What a setting asked for; CreateGfxDevice combines it with the command line into
// s_ThreadingMode, so a change here has no effect until the next creation.
int s_RequestedThreadingMode = 0;
GfxDeviceClientCreateFunc s_ClientCreator = nullptr;
int s_ThreadingModeInUse = 0;
int s_SelectedRenderingAPI = 0;
GfxDeviceReloadHooks s_ReloadHooks = {};

// The device table: one row per kind, in the kinds' order. The OpenGL devices may run behind the
// recording client; Metal's shell (its frame start, commit and blit) works with the device on the
// main thread, so it draws there.
// clang-format off
constexpr GfxDeviceTableRow kDeviceTable[] = {
    //  kind                      renderer                 name              supported threadable
    {kGfxDeviceKindNull,       kGfxRendererNull,       "Null",           true,     false},
    {kGfxDeviceKindOpenGLES2,  kGfxRendererOpenGLES20, "OpenGL ES 2",    true,     true},
    {kGfxDeviceKindOpenGLES3,  kGfxRendererOpenGLES3x, "OpenGL ES 3",    true,     true},
    {kGfxDeviceKindMetal,      kGfxRendererMetal,      "Metal",          true,     false},
    {kGfxDeviceKindOpenGLCore, kGfxRendererOpenGLCore, "OpenGL Core",    true,     true},
};
// clang-format on
static_assert(ORVEX_ARRAY_SIZE(kDeviceTable) == kGfxDeviceKindCount, "one row per device kind");

// Kinds are used directly as indices into kDeviceTable, s_Creators and s_DisplaySurfaces, so a row
// out of order would pair one back end's creator with another's name and flags. Checking at
// compile time turns that into a build error.
constexpr bool RowsAreInKindOrder()
{
    for (int i = 0; i < kGfxDeviceKindCount; ++i)
    {
        if (kDeviceTable[i].kind != i)
            return false;
    }
    return true;
}
static_assert(RowsAreInKindOrder(), "the device table's rows follow the kinds' order");

// What the back ends registered, by kind: the null row's creation is the table's own.
GfxDeviceCreateFunc s_Creators[kGfxDeviceKindCount] = {&CreateNullGfxDevice};
// Indexed by kind like s_Creators; an entry stays null until a back end registers surfaces for it.
IDisplaySurfaces* s_DisplaySurfaces[kGfxDeviceKindCount] = {};

// A renderer with a row other than the null device's, else -1.
int RealKindForRenderer(GfxDeviceRenderer renderer)
{
    // Skipping the null row makes its renderer answer -1 just as an unknown one does, which keeps
    // the registration functions from replacing the null device's creator.
    for (const GfxDeviceTableRow& row : kDeviceTable)
    {
        if (row.renderer == renderer && row.kind != kGfxDeviceKindNull)
            return row.kind;
    }
    return -1;
}

// Null has three causes here: an unsupported row, no registered creator, or a creator that itself
// returned null. Callers can't tell them apart.
GfxDevice* CreateFromRow(const GfxDeviceTableRow& row, UInt32 flags)
{
    GfxDeviceCreateFunc create = s_Creators[row.kind];
    if (!row.supported || create == nullptr)
        return nullptr;
    return create(row.renderer, flags);
}

struct TextureIdHash
{
    // The multiplier is odd, so the product modulo 2^32 maps different ids to different hashes,
    // and neighbouring ids spread out: 1 gives 2654435761 and 2 gives 1013904226. The cast to
    // unsigned makes the wrap-around well defined for negative ids.
    size_t operator()(TextureID id) const { return static_cast<size_t>(static_cast<UInt32>(id) * 2654435761U); }
};

typedef google::dense_hash_map<TextureID, intptr_t, TextureIdHash, std::equal_to<TextureID>,
                               LabelledAllocator<std::pair<const TextureID, intptr_t>, kMemSTL>>
    TextureIdMap;
TextureIdMap* s_TextureIdMap = nullptr;
// The texture code keeps a second identical map of its own (the texture objects by id).
TextureIdMap* s_SecondTextureIdMap = nullptr;
// Guards both map pointers as well as the contents; it is not recursive, so no function holding it
// may call another that takes it.
std::mutex s_TextureIdMapMutex;

// The map's marks for empty and erased slots: no texture can have them.
const TextureID kEmptyTextureIDKey = -1;
const TextureID kErasedTextureIDKey = -2;

bool IsReservedTextureID(TextureID texture)
{
    return texture == kEmptyTextureIDKey || texture == kErasedTextureIDKey;
}

// dense_hash_map needs its empty key before the first insertion and its deleted key before the
// first erase, so both are set before the map is handed out. With these load factors it grows
// beyond half full and may shrink below a fifth.
TextureIdMap* NewTextureIdMap()
{
    TextureIdMap* map = ORVEX_NEW(TextureIdMap, kMemRenderer)(32);
    map->set_empty_key(kEmptyTextureIDKey);
    map->set_deleted_key(kErasedTextureIDKey);
    map->min_load_factor(0.2F);
    map->max_load_factor(0.5F);
    return map;
}

// An installed hook replaces the default completely. Without one, a device that has no back-buffer
// colour surface is left with its render targets unchanged.
void BindBackBuffer(GfxDevice& device)
{
    if (s_ReloadHooks.bindBackBuffer != nullptr)
    {
        s_ReloadHooks.bindBackBuffer();
        return;
    }
    RenderSurfaceBase* color = device.GetBackBufferColorSurface().object;
    RenderSurfaceBase* depth = device.GetBackBufferDepthSurface().object;
    if (color != nullptr)
        SetRenderTargetsFromSurfaces(device, 1, &color, depth, 0, -1, 0);
}

// What every created device goes through: publication (unless asked not to), the colour space,
// the derived capabilities, the texture-id map and the back buffer as render target.
GfxDevice* FinishDeviceCreation(GfxDevice* device, UInt32 callerFlags)
{
    // Publication comes first so that code reached from the later steps, such as the
    // bindBackBuffer hook, already finds the device through GetGfxDevice.
    if ((callerFlags & kGfxCreateDontPublish) == 0)
        SetGfxDevice(device);
    GetActiveColorSpace();
    GetGraphicsCaps().ComputeDerivedFlags();
    CreateTextureIdMap();
    BindBackBuffer(*device);
    return device;
}
}

void SetSelectedRenderingAPI(int api)
{
    GfxDeviceSetupDetail::s_SelectedRenderingAPI = api;
}

int GetSelectedRenderingAPI()
{
    return GfxDeviceSetupDetail::s_SelectedRenderingAPI;
}

// Unknown numbers end at the null renderer instead of failing, so an unset selection of 0 leads to
// the null row. No number leads to the OpenGL Core row, which is reached by renderer only.
GfxDeviceRenderer RendererFromRenderingAPI(int api)
{
    switch (api)
    {
        case 2: return kGfxRendererOpenGLES20;
        case 3: return kGfxRendererOpenGLES3x;
        case 4: return kGfxRendererMetal;
        default: return kGfxRendererNull;
    }
}

const GfxDeviceTableRow& GetGfxDeviceTableRow(GfxDeviceKind kind)
{
    using namespace GfxDeviceSetupDetail;
    // The range check also covers kGfxDeviceKindCount and negative values, so the returned
    // reference is valid for whatever kind is passed.
    return kind >= 0 && kind < kGfxDeviceKindCount ? kDeviceTable[kind] : kDeviceTable[kGfxDeviceKindNull];
}

const GfxDeviceTableRow& GetGfxDeviceTableRowForRenderer(GfxDeviceRenderer renderer)
{
    const int kind = GfxDeviceSetupDetail::RealKindForRenderer(renderer);
    return GetGfxDeviceTableRow(kind < 0 ? kGfxDeviceKindNull : GfxDeviceKind(kind));
}

// A renderer without a real row is ignored silently. Registering again replaces the earlier
// function, and devices already made are unaffected.
void RegisterGfxDeviceCreator(GfxDeviceRenderer renderer, GfxDeviceCreateFunc create)
{
    const int kind = GfxDeviceSetupDetail::RealKindForRenderer(renderer);
    if (kind >= 0)
        GfxDeviceSetupDetail::s_Creators[kind] = create;
}

void RegisterDisplaySurfaces(GfxDeviceRenderer renderer, IDisplaySurfaces* surfaces)
{
    const int kind = GfxDeviceSetupDetail::RealKindForRenderer(renderer);
    if (kind >= 0)
        GfxDeviceSetupDetail::s_DisplaySurfaces[kind] = surfaces;
}

GfxDevice* CreateGfxDevice(UInt32 callerFlags)
{
    using namespace GfxDeviceSetupDetail;
    // The callbacks run before the threading mode and the selected API are read, so a value that a
    // callback sets still counts for this creation.
    GetGlobalCallbacks().beforeGfxDeviceCreated.Invoke();

    // The threaded device only when asked for: by "-force-gfx-threaded" or by a setting.
    s_ThreadingMode = HasCommandLineArgument("force-gfx-threaded") ? 1 : s_RequestedThreadingMode;
    // This only decides the kGfxCreateThreaded bit; whether a client is made is decided by direct
    // below. Mode 2, for example, leaves the bit off yet still goes through the client creator
    // when the row is threadable.
    const bool threaded =
        s_ThreadingMode == 1 || (s_ThreadingMode != 2 && QueryProcessorCount() > 1 && IsInteractiveSession());
    const GfxDeviceTableRow& row = GetGfxDeviceTableRowForRenderer(RendererFromRenderingAPI(s_SelectedRenderingAPI));

    // A device that cannot run behind the recording client is created directly on this thread;
    // asked for the threaded device, it says so.
    const bool direct = s_ThreadingMode == 0 || !row.threadable || s_ClientCreator == nullptr;
    // For example, API 4 with mode 1 selects Metal, whose row is not threadable: the message is
    // printed and the device is created directly.
    if (s_ThreadingMode == 1 && !row.threadable && row.kind != kGfxDeviceKindNull)
        PrintConsole("GfxDevice: the threaded device is not offered with %s; it draws on the main thread.\n", row.name);
    UInt32 flags = callerFlags;
    if (threaded)
        flags |= kGfxCreateThreaded;
    if (direct)
        flags |= kGfxCreateDirect;

    // The null row serves a run without a renderer only when asked for as the fallback.
    GfxDevice* device = nullptr;
    // Fallback and publication are settled in this function from callerFlags, so both bits are
    // removed before the client creator sees the flags. A client that can't be made returns null
    // and reaches the fallback below.
    if (row.kind != kGfxDeviceKindNull)
        device = direct
                     ? CreateFromRow(row, flags)
                     : s_ClientCreator(row.renderer, flags & ~UInt32(kGfxCreateFallBackToNull | kGfxCreateDontPublish));
    if (device == nullptr && (callerFlags & kGfxCreateFallBackToNull) != 0)
        device = CreateFromRow(kDeviceTable[kGfxDeviceKindNull], flags);
    // Nothing has been published at this point, but the callbacks before creation have already
    // run.
    if (device == nullptr)
        return nullptr;
    return FinishDeviceCreation(device, callerFlags);
}

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, UInt32 flags)
{
    using namespace GfxDeviceSetupDetail;
    const int kind = RealKindForRenderer(renderer);
    // A renderer without a real row yields the null device, not a null pointer; null comes back
    // only when the chosen row can't create.
    return CreateFromRow(kind >= 0 ? kDeviceTable[kind] : kDeviceTable[kGfxDeviceKindNull], flags);
}

// Answers false for the null renderer, although the null row can be created without any
// registration.
bool HasGfxDeviceCreator(GfxDeviceRenderer renderer)
{
    using namespace GfxDeviceSetupDetail;
    const int kind = RealKindForRenderer(renderer);
    return kind >= 0 && kDeviceTable[kind].supported && s_Creators[kind] != nullptr;
}

GfxDevice* CreateHeadlessGfxDevice(UInt32 callerFlags)
{
    using namespace GfxDeviceSetupDetail;
    GetGlobalCallbacks().beforeGfxDeviceCreated.Invoke();
    return FinishDeviceCreation(CreateFromRow(kDeviceTable[kGfxDeviceKindNull], callerFlags), callerFlags);
}

// Works from the selected API and not from the published device, so it can answer before a device
// exists.
IDisplaySurfaces* GetDisplaySurfaces()
{
    using namespace GfxDeviceSetupDetail;
    const int kind = RealKindForRenderer(RendererFromRenderingAPI(s_SelectedRenderingAPI));
    return kind >= 0 && kDeviceTable[kind].supported ? s_DisplaySurfaces[kind] : nullptr;
}

GfxDevice* GetGfxDevice()
{
    return GfxDeviceSetupDetail::s_Device;
}

bool IsGfxDeviceCreated()
{
    return GfxDeviceSetupDetail::s_Device != nullptr;
}

// Only swaps the pointer: the previous device is not destroyed, and whoever replaces it must still
// see to its deletion.
void SetGfxDevice(GfxDevice* device)
{
    GfxDeviceSetupDetail::s_Device = device;
}

void DestroyGfxDevice()
{
    GfxDevice* device = GfxDeviceSetupDetail::s_Device;
    // Both pointers are cleared before the deletion, so code running in the device's destructor
    // can't fetch the dying device through the getters. A separate real device behind a client is
    // left alone.
    GfxDeviceSetupDetail::s_Device = nullptr;
    if (GfxDeviceSetupDetail::s_RealDevice == device)
        GfxDeviceSetupDetail::s_RealDevice = nullptr;
    ORVEX_DELETE(device, kMemGfxDevice);
}

GfxDevice* GetRealGfxDevice()
{
    return GfxDeviceSetupDetail::s_RealDevice != nullptr ? GfxDeviceSetupDetail::s_RealDevice
                                                         : GfxDeviceSetupDetail::s_Device;
}

// The calling thread becomes the owner, so call this on the thread that will draw, or have that
// thread call SetRealGfxDeviceThreadOwnership afterwards.
void SetRealGfxDevice(GfxDevice* device)
{
    GfxDeviceSetupDetail::s_RealDevice = device;
    SetRealGfxDeviceThreadOwnership();
}

void SetRealGfxDeviceThreadOwnership()
{
    GfxDeviceSetupDetail::s_RealDeviceOwner.store(std::this_thread::get_id());
}

// Without a real device there is nothing to own, so the answer is true on whichever thread asks.
bool IsRealGfxDeviceThreadOwner()
{
    return GfxDeviceSetupDetail::s_RealDevice == nullptr ||
           GfxDeviceSetupDetail::s_RealDeviceOwner.load() == std::this_thread::get_id();
}

// With a client published and a worker owning the real device, the worker gets the real device and
// the main thread gets the client.
GfxDevice* GetGfxDeviceOfThisThread()
{
    GfxDevice* real = GfxDeviceSetupDetail::s_RealDevice;
    return real != nullptr && GfxDeviceSetupDetail::s_RealDeviceOwner.load() == std::this_thread::get_id()
               ? real
               : GfxDeviceSetupDetail::s_Device;
}

void DestroyRealGfxDevice()
{
    ORVEX_DELETE(GfxDeviceSetupDetail::s_RealDevice, kMemGfxDevice);
    GfxDeviceSetupDetail::s_RealDevice = nullptr;
}

void SetRequestedGfxThreadingMode(int mode)
{
    GfxDeviceSetupDetail::s_RequestedThreadingMode = mode;
}

void RegisterGfxDeviceClientCreator(GfxDeviceClientCreateFunc create)
{
    GfxDeviceSetupDetail::s_ClientCreator = create;
}

int GetGfxThreadingModeInUse()
{
    return GfxDeviceSetupDetail::s_ThreadingModeInUse;
}

void SetGfxThreadingModeInUse(int mode)
{
    GfxDeviceSetupDetail::s_ThreadingModeInUse = mode;
}

// Returns the mode resolved by the last CreateGfxDevice, command line included, and 0 before the
// first; the mode in use is a separate value set through its own setter.
int GetGfxThreadingMode()
{
    return GfxDeviceSetupDetail::s_ThreadingMode;
}

// Unlinking first means a repeated registration moves the buffer, even from another device's list,
// and never links its one node twice.
void RegisterGfxBuffer(GfxDevice& device, GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ListNode<GfxBuffer>& node = buffer->GetListNode();
    node.RemoveFromList();
    List<GfxBuffer>& list = device.GetBufferList(buffer->GetKind());
    List<GfxBuffer>::PushBack(*list.GetRoot().GetNext(), node); // before the first: at the front
}

void UnregisterGfxBuffer(GfxBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->GetListNode().RemoveFromList();
}

void GetDefaultVertexStream(VertexStreamSource& out, GfxDevice& device, int stream, int vertexCount)
{
    // A reference into the device, so the buffer created here is kept and reused by later calls
    // for the same stream.
    GfxBuffer*& buffer = device.DefaultVertexStreamBuffer(stream);
    if (buffer == nullptr)
        buffer = device.CreateVertexBuffer();
    out.buffer = buffer;
    out.stride = 8;
    // The recorded count is left untouched on failure, so the next call tries to create the buffer
    // again.
    if (buffer == nullptr)
        return;

    const UInt32 wanted = static_cast<UInt32>(std::max(vertexCount, 1));
    UInt32& currentCount = device.DefaultVertexStreamCount(stream);
    if (currentCount >= wanted)
        return;
    // Rounding up limits how often the stream is rebuilt: 5 vertices give a count of 8 and 64
    // bytes, a later request for 8 returns early, and 9 rewrites the whole buffer with 16.
    UInt32 count = 1;
    while (count < wanted)
        count <<= 1;
    UInt32* words = static_cast<UInt32*>(ORVEX_MALLOC(kMemTempAlloc, count * 8));
    const UInt32 first = stream == 0 ? 0xFFFFFFFFU : 0xFF0000U;
    const UInt32 second = stream == 0 ? 0U : 0xFFU;
    for (UInt32 i = 0; i < count; ++i)
    {
        words[2 * i] = first;
        words[2 * i + 1] = second;
    }
    device.UpdateBuffer(buffer, kGfxBufferUsageStatic, 1, count * 8, words, 0);
    // The words are freed as soon as UpdateBuffer returns, so a device must not go on reading them
    // after the call.
    ORVEX_FREE(kMemTempAlloc, words);
    currentCount = count;
}

void SetGfxDeviceReloadHooks(const GfxDeviceReloadHooks& hooks)
{
    GfxDeviceSetupDetail::s_ReloadHooks = hooks;
}

// A function-local static is built on first use, so static initialisers in other files can
// register callbacks whatever the initialisation order.
GfxDeviceCallbacks& GetGfxDeviceCallbacks()
{
    static GfxDeviceCallbacks s_Callbacks;
    return s_Callbacks;
}

// The first and last lists run even when flags is 0. Flags of 5 re-upload the textures, run the
// middle list and then handle the render textures, in that order.
void ReloadDeviceResources(UInt32 flags)
{
    using namespace GfxDeviceSetupDetail;
    GfxDeviceCallbacks& callbacks = GetGfxDeviceCallbacks();
    callbacks.beforeResourcesReload.Invoke();
    if ((flags & kReloadTextures) != 0)
    {
        if (s_ReloadHooks.reuploadAllTextures != nullptr)
            s_ReloadHooks.reuploadAllTextures();
        callbacks.afterTexturesReloaded.Invoke();
    }
    if ((flags & kReloadShaders) != 0)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & kReloadRenderTextures) != 0)
    {
        if (s_ReloadHooks.releaseAllRenderTextures != nullptr)
            s_ReloadHooks.releaseAllRenderTextures();
        else if (GfxDevice* device = GetGfxDevice())
            BindBackBuffer(*device);
    }
    callbacks.afterResourcesReload.Invoke();
}

VertexDeclarationCache::~VertexDeclarationCache()
{
    // A derived cache clears itself in its destructor, while its destroy operation still exists.
    Assert(m_Declarations.empty());
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    auto it = m_Declarations.find(layout);
    if (it != m_Declarations.end())
        return it->second;
    // The cache keeps ownership of what it returns, and equal layouts share one declaration, so
    // callers must not destroy it.
    VertexDeclaration* declaration = CreateVertexDeclaration(layout);
    m_Declarations.emplace(layout, declaration);
    return declaration;
}

// Pointers handed out earlier are invalid after this; the cache itself can be filled again.
void VertexDeclarationCache::Clear()
{
    for (auto& entry : m_Declarations)
        DestroyVertexDeclaration(entry.second);
    m_Declarations.clear();
}

void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurfaceBase** colorSurfaces,
                                  RenderSurfaceBase* depthSurface, int mipLevel, int cubeFace, UInt32 flags)
{
    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    // A negative count becomes 0, in which case colorSurfaces is never read; a count that is too
    // large is cut to the supported targets.
    colorCount = std::clamp(colorCount, 0, static_cast<int>(kMaxSupportedRenderTargets));
    setup.colorCount = colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        RenderSurfaceBase* surface = colorSurfaces[i];
        setup.color[i] = surface;
        if (surface != nullptr)
        {
            setup.colorLoadAction[i] = surface->loadAction;
            setup.colorStoreAction[i] = surface->storeAction;
            // Resetting the actions here means that a surface listed twice passes its pending
            // actions to the first slot only.
            surface->loadAction = 0;
            surface->storeAction = 0;
        }
    }
    setup.depth = depthSurface;
    if (depthSurface != nullptr)
    {
        setup.depthLoadAction = depthSurface->loadAction;
        setup.depthStoreAction = depthSurface->storeAction;
        depthSurface->loadAction = 0;
        depthSurface->storeAction = 0;
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}

// Start 10 and size 30 in an extent of 100 become start 60 and size 30. A negative size is
// normalised: 40 and -30 cover the same span and give the same result. Parts that would fall below
// 0 are cut off, so 80 and 30 become 0 and 20.
void FlipRectVertically(int& start, int& size, int extent)
{
    const int a = extent - start - size;
    const int b = extent - start;
    const int newStart = std::max(0, std::min(a, b));
    size = std::max(0, std::max(a, b) - newStart);
    start = newStart;
}

void CreateTextureIdMap()
{
    using namespace GfxDeviceSetupDetail;
    std::lock_guard<std::mutex> lock(s_TextureIdMapMutex);
    if (s_TextureIdMap == nullptr)
        s_TextureIdMap = NewTextureIdMap();
    if (s_SecondTextureIdMap == nullptr)
        s_SecondTextureIdMap = NewTextureIdMap();
}

// Lookups afterwards return 0, and a later insertion builds new maps.
void DestroyTextureIdMap()
{
    using namespace GfxDeviceSetupDetail;
    std::lock_guard<std::mutex> lock(s_TextureIdMapMutex);
    ORVEX_DELETE(s_TextureIdMap, kMemRenderer);
    ORVEX_DELETE(s_SecondTextureIdMap, kMemRenderer);
    s_TextureIdMap = nullptr;
    s_SecondTextureIdMap = nullptr;
}

bool TextureIdMapInsert(TextureID texture, intptr_t nativeTexture)
{
    using namespace GfxDeviceSetupDetail;
    if (IsReservedTextureID(texture))
    {
        ErrorString(FormatString("Cannot register a native texture under texture ID %d.", texture));
        return false;
    }
    // Must come before the lock, because CreateTextureIdMap takes the same non-recursive mutex and
    // would deadlock under it.
    CreateTextureIdMap();
    std::lock_guard<std::mutex> lock(s_TextureIdMapMutex);
    (*s_TextureIdMap)[texture] = nativeTexture;
    return true;
}

void TextureIdMapRemove(TextureID texture)
{
    using namespace GfxDeviceSetupDetail;
    std::lock_guard<std::mutex> lock(s_TextureIdMapMutex);
    // The reserved ids are filtered out because dense_hash_map does not accept its own marker keys
    // as lookup or erase arguments.
    if (s_TextureIdMap != nullptr && !IsReservedTextureID(texture))
        s_TextureIdMap->erase(texture);
}

intptr_t TextureIdMapFind(TextureID texture)
{
    using namespace GfxDeviceSetupDetail;
    std::lock_guard<std::mutex> lock(s_TextureIdMapMutex);
    if (s_TextureIdMap == nullptr || IsReservedTextureID(texture))
        return 0;
    auto it = s_TextureIdMap->find(texture);
    // An entry that stores 0 can't be told from a missing one.
    return it != s_TextureIdMap->end() ? it->second : 0;
}

// The texture-id maps live until the process ends.
static RuntimeInitializeAndCleanup s_TextureIdMapCleanup(
    nullptr, [](void*) { DestroyTextureIdMap(); }, 0);
