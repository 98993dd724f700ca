#pragma once
// Creation of the process's one graphics device, its publication, and the small device-wide
// services every back end shares: created-buffer lists, constant default vertex streams, the
// vertex declaration cache base, the texture-id map, device-resource reloads and render-target
// binding from surfaces.
//
//   SetSelectedRenderingAPI(3);            // the shell's choice: 2 ES 2, 3 ES 3, 4 Metal
//   GfxDevice* device = CreateGfxDevice(0); // null when no back end serves that renderer
//   GetGfxDevice()->BeginFrame();

#include "Runtime/Core/Kernel/Startup/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <map>

class IDisplaySurfaces;

// Creation flags.
enum GfxCreateDeviceFlags : UInt32
{
    kGfxCreateThreaded = 1 << 0,
    kGfxCreatePassedOn = 1 << 1,
    kGfxCreateDirect = 1 << 2,
    kGfxCreateClientOnly = 1 << 3,
    kGfxCreateNoWorker = 1 << 4,
    kGfxCreateDontPublish = 1 << 5,
    // When the selected device cannot be made, the null device is made instead.
    kGfxCreateFallBackToNull = 1 << 6,
};

// The devices the engine knows, one row each of the device table (GfxDeviceSetup.cpp). A new
// device is a kind here, its row there (the table's size is checked against the count), and its
// back end's registration of a creation function, and of its display surfaces when it has any.
enum GfxDeviceKind
{
    kGfxDeviceKindNull,
    kGfxDeviceKindOpenGLES2,
    kGfxDeviceKindOpenGLES3,
    kGfxDeviceKindMetal,
    kGfxDeviceKindOpenGLCore,
    kGfxDeviceKindCount
};

struct GfxDeviceTableRow
{
    GfxDeviceKind kind;
    GfxDeviceRenderer renderer;
    const char* name;
    // This build can run the device; an unsupported row is never created, whatever is registered.
    bool supported;
    // The device may run behind the recording client on a worker thread.
    bool threadable;
};
const GfxDeviceTableRow& GetGfxDeviceTableRow(GfxDeviceKind kind);
// The row of a renderer; renderers without a row of their own are the null device's.
const GfxDeviceTableRow& GetGfxDeviceTableRowForRenderer(GfxDeviceRenderer renderer);

// The rendering API the application shell selected before graphics start: 2 OpenGL ES 2,
// 3 OpenGL ES 3, 4 Metal; anything else selects none.
void SetSelectedRenderingAPI(int api);
int GetSelectedRenderingAPI();
// 2 -> 8, 3 -> 11, 4 -> 16, any other value -> 4 (null).
GfxDeviceRenderer RendererFromRenderingAPI(int api);

// A back end's creation function, registered by the back end's library for its renderer kinds
// (null unregisters). The null device's row has its own and takes none.
typedef GfxDevice* (*GfxDeviceCreateFunc)(GfxDeviceRenderer renderer, UInt32 flags);
void RegisterGfxDeviceCreator(GfxDeviceRenderer renderer, GfxDeviceCreateFunc create);
// A back end's display surfaces (DisplaySurfaces.h), registered beside its creation function; the
// shell reaches them before the device is published (its context is made while the device starts).
void RegisterDisplaySurfaces(GfxDeviceRenderer renderer, IDisplaySurfaces* surfaces);

// Runs the callbacks registered to run before the device exists, picks the table's row from the
// selected API and creates the device directly through its back end; unless flag bit 5, publishes
// it. Null when the row is unsupported, has no back end or its creation fails (nothing is
// published then), unless kGfxCreateFallBackToNull asks for the null device instead.
GfxDevice* CreateGfxDevice(UInt32 callerFlags);
// The device of the renderer's row made by its back end on the calling thread, neither published
// nor set up: what the threaded device's worker drives. Null when the row is unsupported, has no
// back end or its creation fails.
GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, UInt32 flags);
// Whether the renderer's row is supported and a back end registered its creation function.
bool HasGfxDeviceCreator(GfxDeviceRenderer renderer);
// The device of a run without a renderer: the null row's device, created after the same callbacks
// and set up like any other (published unless flag bit 5). It lives until the process ends.
GfxDevice* CreateHeadlessGfxDevice(UInt32 callerFlags);
// The display surfaces of the selected API's device (registered by its back end), else null: a
// headless run on the null device has none.
IDisplaySurfaces* GetDisplaySurfaces();

GfxDevice* GetGfxDevice();
bool IsGfxDeviceCreated();
void SetGfxDevice(GfxDevice* device);
// Destroys and unpublishes the current device (tests and shutdown paths that own it).
void DestroyGfxDevice();

// The real device of a threaded client, else the current device.
GfxDevice* GetRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership();
bool IsRealGfxDeviceThreadOwner();
// The device the calling thread draws with: the real device on the thread that owns it while a
// threaded client stands in front (its worker, presenting), else the current device.
GfxDevice* GetGfxDeviceOfThisThread();
void DestroyRealGfxDevice();
void SetGfxThreadingModeInUse(int mode);
// 1 while a threaded client is in use, 2 a client without worker, else 0.
int GetGfxThreadingModeInUse();
// The threading the factory uses unless "-force-gfx-threaded" asks for the threaded device: 0
// (the default) creates the device directly, 1 puts the threaded client in front of it (a setting
// of the shell's).
void SetRequestedGfxThreadingMode(int mode);
int GetGfxThreadingMode();
// The threaded device's library registers how a client in front of a threadable row's device is
// made (its flags are the creation flags above); without one every device is created directly.
typedef GfxDevice* (*GfxDeviceClientCreateFunc)(GfxDeviceRenderer renderer, UInt32 flags);
void RegisterGfxDeviceClientCreator(GfxDeviceClientCreateFunc create);

// Links the buffer at the front of the device's list for its kind (unlinking it first).
void RegisterGfxBuffer(GfxDevice& device, GfxBuffer* buffer);
void UnregisterGfxBuffer(GfxBuffer* buffer);

// A constant vertex stream for channels a mesh lacks: stream 0 holds (0xFFFFFFFF, 0) per vertex,
// stream 1 (0xFF0000, 0xFF); sized to a power of two of at least max(vertexCount, 1) vertices,
// never shrunk.
void GetDefaultVertexStream(VertexStreamSource& out, GfxDevice& device, int stream, int vertexCount);

// Device reloads after a context loss: bit 2 textures, bit 1 shaders (not possible here),
// bit 0 render textures. The texture subsystem installs the texture work; without it the back
// buffer is bound from the device's back-buffer surfaces.
enum
{
    kReloadTextures = 1 << 2,
    kReloadShaders = 1 << 1,
    kReloadRenderTextures = 1 << 0
};
struct GfxDeviceReloadHooks
{
    void (*reuploadAllTextures)();      // every texture drops and re-creates its GPU copy
    void (*releaseAllRenderTextures)(); // binds the back buffer, releases every render texture
    void (*bindBackBuffer)();           // the back buffer becomes the render target
};
void SetGfxDeviceReloadHooks(const GfxDeviceReloadHooks& hooks);
// Runs the first callback list, reloads what the flags name (the second list runs right after the
// textures) and runs the third list.
void ReloadDeviceResources(UInt32 flags);

// The device layer's callback lists, through which layers above it hear of device resets (the
// reloads above): the first runs before anything is reloaded (text layouts that hold glyph
// rectangles drop them), the second after the textures were re-uploaded (dynamic fonts render
// their glyphs again), the third at the end. Each holds at most 64 functions.
struct GfxDeviceCallbacks
{
    CallbackArray<> beforeResourcesReload;
    CallbackArray<> afterTexturesReloaded;
    CallbackArray<> afterResourcesReload;
};
GfxDeviceCallbacks& GetGfxDeviceCallbacks();

// The back-end vertex declaration cache: one declaration per distinct channel layout.
class VertexDeclarationCache
{
public:
    virtual ~VertexDeclarationCache();

    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    void Clear();
    size_t GetCount() const { return m_Declarations.size(); }

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    std::map<VertexChannelsLayout, VertexDeclaration*> m_Declarations;
};

// Binds the surfaces as render targets with their pending load and store actions, which are then
// forgotten (used once, by this binding).
void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurfaceBase** colorSurfaces,
                                  RenderSurfaceBase* depthSurface, int mipLevel, int cubeFace, UInt32 flags);

// Turns a bottom-left rectangle span {start, size} within the extent into a top-left one.
void FlipRectVertically(int& start, int& size, int extent);

// The process-wide map from texture ids to the back end's native texture objects. The ids -1 and
// -2 mark the map's empty and erased slots: inserting them is refused with an error (false).
void CreateTextureIdMap();
void DestroyTextureIdMap();
bool TextureIdMapInsert(TextureID texture, intptr_t nativeTexture);
void TextureIdMapRemove(TextureID texture);
// 0 when the id has no entry.
intptr_t TextureIdMapFind(TextureID texture);

// The engine's callbacks before the device is created are the global callbacks'
// beforeGfxDeviceCreated list.
