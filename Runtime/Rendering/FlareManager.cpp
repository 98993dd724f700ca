/*
 * Keeps flare sources in numbered slots and, for each registered camera, an array of visibility
 * values with the same numbering. Rendering first moves the current camera's values one fading
 * step on the job workers, then turns each visible flare's elements into quads written by vertex
 * jobs into one dynamic vertex chunk. That chunk is drawn in runs of neighbouring flares that
 * share a texture. The slot index is what links records, visibility values and draw order, so
 * slots are marked unused and never erased.
 */
#include "Runtime/Rendering/FlareManager.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/ColorUVVertexDraw.h"
#include "Runtime/Rendering/ColorUVVertexJobs.h"
#include "Runtime/Rendering/CullingJobScheduling.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace FlareManagerDetail
{
FlareManager* s_FlareManager = nullptr;
// Holds borrowed pointers and lives apart from the manager, so assets can be registered before the
// manager exists.
std::map<SInt32, const FlareAsset*>* s_Assets = nullptr;

const UInt32 kFlareChannelMask =
    (1U << kShaderChannelVertex) | (1U << kShaderChannelColor) | (1U << kShaderChannelTexCoord0);
// A directional flare's occlusion ray.
const float kDirectionalRayLength = 10000.0F;

void CleanupFlares(void*)
{
    // Both pointers go back to null, so that PeekFlareManager reports no manager afterwards and a
    // later registration starts a new map. Deleting the map leaves the assets themselves to their
    // owners.
    ORVEX_DELETE(s_FlareManager, kMemRenderer);
    s_FlareManager = nullptr;
    delete s_Assets;
    s_Assets = nullptr;
}

RuntimeInitializeAndCleanup s_FlareRegistration(nullptr, &CleanupFlares);

struct VisibilityEntry
{
    const FlareRecord* record;
    // Points into the camera's value array, which must not be resized until the jobs are done.
    // Each entry has a slot of its own, so jobs write without locking.
    float* visibility;
    Vector3f viewport;
};

struct VisibilityJob
{
    VisibilityEntry entries[FlareManager::kFlaresPerVisibilityJob];
    int count;
};

struct VisibilityJobs
{
    dynamic_array<VisibilityJob> jobs{kMemTempJobAlloc};
    float farClip;
    Vector3f cameraPosition;
    float deltaTime;
    bool playing;
};

// Handles one batch: picks a target of 1 (on screen and not blocked) or 0 for each flare and moves
// its value one step towards it.
void FlareVisibilityJob(void* userData, UInt32 index)
{
    const VisibilityJobs& all = *static_cast<VisibilityJobs*>(userData);
    const VisibilityJob& job = all.jobs[index];
    IRaycast* raycast = GetIRaycast();
    for (int i = 0; i < job.count; ++i)
    {
        const VisibilityEntry& entry = job.entries[i];
        const FlareRecord& record = *entry.record;
        // While playing the speed is per second: speed 3 with a frame of 0.02 s gives steps of
        // 0.06, about 17 updates from 0 to 1. Otherwise the speed itself is the step, so 3
        // finishes the fade in a single update.
        const float step = all.playing ? record.fadeSpeed * all.deltaTime : record.fadeSpeed;
        float target = 0.0F;
        const Vector3f& p = entry.viewport;
        // A directional flare has no distance, so the far clip test is left out for it. Points
        // exactly on the screen's border count as off screen.
        if ((record.directional || p.z < all.farClip) && p.x > 0.0F && p.x < 1.0F && p.y > 0.0F && p.y < 1.0F)
        {
            target = 1.0F;
            if (raycast != nullptr)
            {
                // A directional record stores the way the light travels, so the ray towards the
                // light runs against it.
                Vector3f direction = record.directional ? -record.position : record.position - all.cameraPosition;
                const float length = Magnitude(direction);
                const float distance = record.directional ? kDirectionalRayLength : length;
                // A flare exactly at the camera gives no direction to normalize; it skips the ray
                // and stays a visible target.
                if (length > 0.0F)
                {
                    direction = direction / length;
                    RaycastHit hit;
                    // The mask is inverted because the ray wants the layers to hit: ignoreLayers 6
                    // (bits 1 and 2) tests every layer except 1 and 2, and the default of -1 tests
                    // none.
                    if (raycast->Raycast(Ray(all.cameraPosition, direction), distance, ~record.ignoreLayers, 0, hit))
                        target = 0.0F;
                }
            }
        }
        // Fading out takes half steps, so it lasts twice as long as fading in. The clamps end a
        // fade at exactly 0 or 1, after which the value no longer changes and UpdateVisibility
        // stops asking for frames.
        float& v = *entry.visibility;
        if (target > v)
            v = std::min(v + step, 1.0F);
        else if (target < v)
            v = std::max(v - step * 0.5F, 0.0F);
    }
}

typedef ColorUVVertexJobs<FlareElementDraw, FlareManager::kElementsPerVertexJob, FlareVertex, 4,
                          &FlareManager::WriteElementVertices>
    FlareVertexJobs;

Texture* FlareTexture(const FlareAsset& asset)
{
    return CastObjectTo<Texture>(Object::IDToPointer(asset.texture));
}
} // namespace FlareManagerDetail

void RegisterFlareAsset(SInt32 instanceID, const FlareAsset* asset)
{
    using FlareManagerDetail::s_Assets;
    if (asset == nullptr)
    {
        if (s_Assets != nullptr)
            s_Assets->erase(instanceID);
        return;
    }
    if (s_Assets == nullptr)
        s_Assets = new std::map<SInt32, const FlareAsset*>();
    (*s_Assets)[instanceID] = asset;
}

const FlareAsset* FindFlareAsset(SInt32 instanceID)
{
    using FlareManagerDetail::s_Assets;
    // ID 0 stands for no flare, which is also what a new record holds until UpdateFlare fills it.
    if (instanceID == 0 || s_Assets == nullptr)
        return nullptr;
    const auto it = s_Assets->find(instanceID);
    return it != s_Assets->end() ? it->second : nullptr;
}

FlareManager::FlareManager() : m_Flares(kMemRenderer), m_Material(0), m_LastDrawCount(0) {}

FlareManager::~FlareManager() = default;

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].used)
            continue;
        // Only the mark and the visibility values are reset. The other fields still hold the
        // previous flare's data until UpdateFlare overwrites them.
        m_Flares[i].used = true;
        for (auto& camera : m_Visibility)
            camera.second[i] = 0.0F;
        return int(i);
    }
    // Appending to the records and to each camera's array together keeps their indices equal. With
    // slots 0 to 2 in use, the new flare gets slot 3 and a fourth value of 0 in every array.
    m_Flares.push_back(FlareRecord());
    for (auto& camera : m_Visibility)
        camera.second.push_back(0.0F);
    return int(m_Flares.size()) - 1;
}

void FlareManager::UpdateFlare(int slot, SInt32 flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBA& color, float fadeSpeed, int layers, int ignoreLayers)
{
    // Slots outside the range are ignored, so a caller may pass -1 for a flare it never added.
    if (slot < 0 || size_t(slot) >= m_Flares.size())
        return;
    FlareRecord& record = m_Flares[size_t(slot)];
    record.flare = flare;
    record.position = position;
    record.directional = directional;
    record.brightness = brightness;
    record.color = color;
    record.fadeSpeed = fadeSpeed;
    record.layers = layers;
    record.ignoreLayers = ignoreLayers;
}

void FlareManager::RemoveFlare(int slot)
{
    // The record stays in place, since erasing it would shift the slot numbers that other flares'
    // owners hold.
    if (slot >= 0 && size_t(slot) < m_Flares.size())
        m_Flares[size_t(slot)].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    dynamic_array<float>& values = m_Visibility[camera.GetInstanceID()];
    // A new map entry is created with the array's default label, so the label is set before resize
    // allocates.
    values.set_memory_label(kMemRenderer);
    values.clear();
    values.resize(m_Flares.size(), 0.0F);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Visibility.erase(camera.GetInstanceID());
}

bool FlareManager::HasCamera(const Camera& camera) const
{
    return m_Visibility.find(camera.GetInstanceID()) != m_Visibility.end();
}

float FlareManager::GetVisibility(const Camera& camera, int slot) const
{
    const auto it = m_Visibility.find(camera.GetInstanceID());
    if (it == m_Visibility.end() || slot < 0 || size_t(slot) >= it->second.size())
        return -1.0F;
    return it->second[size_t(slot)];
}

// Collects the used flares into batches, runs the jobs and waits for them, then requests another
// frame if a value moved. Each call is one fading step, so the fade's pace depends on how often
// the camera is updated.
void FlareManager::UpdateVisibility(Camera& camera)
{
    using namespace FlareManagerDetail;
    const auto it = m_Visibility.find(camera.GetInstanceID());
    if (it == m_Visibility.end())
        return;
    dynamic_array<float>& values = it->second;
    if (values.size() < m_Flares.size())
        values.resize(m_Flares.size(), 0.0F);

    VisibilityJobs all;
    all.farClip = camera.GetFar();
    all.cameraPosition = camera.GetPosition();
    const TimeManager* time = GetTimeManagerIfExists();
    all.playing = IsPlaying() && time != nullptr;
    // The fallback of 1 has no effect on the fade: without a time manager playing is false, and
    // the job then ignores the delta.
    all.deltaTime = time != nullptr ? time->GetDeltaTime() : 1.0F;
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& record = m_Flares[i];
        if (!record.used)
            continue;
        // For a directional flare this is a point next to the camera on the light's side: light
        // travelling along (0, -1, 0) gives the point one unit above the camera. Its viewport x
        // and y tell where the light stands on the screen.
        const Vector3f point = record.directional ? all.cameraPosition - record.position : record.position;
        // A new batch starts when there is none or the last one is full: 23 used flares make
        // batches of 10, 10 and 3.
        if (all.jobs.empty() || all.jobs.back().count == kFlaresPerVisibilityJob)
        {
            all.jobs.push_back(VisibilityJob());
            all.jobs.back().count = 0;
        }
        VisibilityJob& job = all.jobs.back();
        job.entries[job.count++] = VisibilityEntry{&record, &values[i], camera.WorldToViewportPoint(point)};
    }
    if (all.jobs.empty())
        return;
    // The old values are copied before the jobs overwrite them, for the comparison below.
    const dynamic_array<float> before(values);
    JobFence fence;
    ScheduleCullingJobs(fence, &FlareVisibilityJob, &all, int(all.jobs.size()), nullptr);
    // The batches live on this function's stack and point into the records and values, so the jobs
    // must have ended before anything here is compared or released.
    SyncCullingJobs(fence);
    // A flare still fading in or out shows differently in the next frame.
    if (std::memcmp(before.data(), values.data(), values.size() * sizeof(float)) != 0)
        RequestPictureFrame("flare fade");
}

// Coordinates are fractions of the texture. The half-texel insets keep filtering at an image's
// edge from mixing in the neighbouring image.
void FlareManager::GetImageRect(int layout, int image, float hx, float hy, float rect[4])
{
    const auto set = [rect](float umin, float vmin, float umax, float vmax) {
        rect[0] = umin;
        rect[1] = vmin;
        rect[2] = umax;
        rect[3] = vmax;
    };
    if (layout == 0)
    {
        // Image 0 takes the half with v from 0 to 0.5; images 1 to 4 share the other half in two
        // columns and two rows. Image 4 has k = 3, so column 1 and row 1: u 0.5 to 1 and v 0.75 to
        // 1 before the insets.
        if (image <= 0)
            return set(hx, hy, 1.0F - hx, 0.5F - hy);
        const int k = image - 1;
        const float column = float(k & 1);
        const float row = float(k >> 1);
        return set(0.5F * column + hx, 0.5F + 0.25F * row + hy, 0.5F * (column + 1.0F) - hx,
                   0.5F + 0.25F * (row + 1.0F) - hy);
    }
    if (layout == 1)
    {
        if (image <= 0)
            return set(0.0F, 0.0F, 1.0F - hx, 0.5F - hy);
        if (image == 1)
            return set(0.0F, 0.5F, 0.5F - hx, 0.75F - hy);
        if (image == 2)
            return set(0.0F, 0.75F, 0.5F - hx, 1.0F - hy);
        // Images 3 to 10 fill the quarter with u and v above 0.5 in two columns and four rows.
        // Image 6 has k = 3, so column 1 and row 1: u 0.75 to 1 and v 0.625 to 0.75 before the
        // insets.
        const int k = image - 3;
        const float column = float(k & 1);
        const float row = float(k >> 1);
        return set(0.5F + 0.25F * column + hx, 0.5F + 0.125F * row + hy, 0.5F + 0.25F * (column + 1.0F) - hx,
                   0.5F + 0.125F * (row + 1.0F) - hy);
    }
    // Layout 4 is a grid of n = 3, where image 5 lies in column 2 and row 1: u 2/3 to 1, v 1/3 to
    // 2/3. The lower limit of 1 keeps a negative layout from dividing by zero.
    const int n = std::max(layout - 1, 1);
    const float column = float(image % n);
    const float row = float(image / n);
    const float size = float(n);
    set(column / size + hx, row / size + hy, (column + 1.0F) / size - hx, (row + 1.0F) / size - hy);
}

// Builds the quad in camera space at the flare's own depth, so the caller must draw it without a
// further view or world transform.
void FlareManager::WriteElementVertices(const FlareElementDraw& draw, bool linearColors, FlareVertex* out)
{
    const Vector3f& p = draw.cameraSpacePosition;
    const FlareElement& element = draw.element;
    const float length = std::sqrt(p.x * p.x + p.y * p.y);
    // A flare at the screen's centre has no direction from it, so the x axis stands in and the
    // division by zero is avoided.
    const float dx = length > 0.00001F ? p.x / length : 1.0F;
    const float dy = length > 0.00001F ? p.y / length : 0.0F;
    float rect[4];
    GetImageRect(draw.textureLayout, element.imageIndex, draw.halfTexelU, draw.halfTexelV, rect);
    // Growing with depth cancels the perspective division: size 10 gives a half extent of 5 units
    // at depth 50 and 10 units at depth 100, which look equally large on the screen.
    float s = element.size * p.z * 0.01F;
    if (element.zoom)
        s *= draw.brightness;
    // Without rotation both offsets are s and the corners form an upright square. With it one
    // diagonal follows the line through the centre: direction (1, 0) puts the corners at 1.4 s
    // left, below, right and above. The 1.4 approximates the square root of 2, which keeps the
    // square's size.
    const float a = element.rotate ? 1.4F * s * dx : s;
    const float c = element.rotate ? 1.4F * s * dy : s;
    // Position 0 gives the flare's own place and 1 the centre; 1.5 gives -0.5 times p, which is
    // across the centre at half the distance.
    const float cx = (1.0F - element.position) * p.x;
    const float cy = (1.0F - element.position) * p.y;
    const float g = LinearToGammaSpace(draw.brightness);
    ColorRGBA color = element.color;
    // An element without the light's colour is always dimmed by the brightness; the fade flag
    // counts only for elements that use the light's colour.
    if (!element.useLightColor)
        color = ColorRGBA(color.r * g, color.g * g, color.b * g, color.a * g);
    else
    {
        const float fade = element.fade ? g : 1.0F;
        color = ColorRGBA(color.r * draw.color.r * fade, color.g * draw.color.g * fade, color.b * draw.color.b * fade,
                          color.a * draw.color.a * fade);
    }
    ColorRGBA32 bytes(ColorUVChannelToByte(color.r), ColorUVChannelToByte(color.g), ColorUVChannelToByte(color.b),
                      ColorUVChannelToByte(color.a));
    // Converted last, after tint and brightness have been applied and the channels reduced to
    // bytes.
    if (linearColors)
        ColorUVBytesToLinear(bytes);
    const float umin = rect[0], vmin = rect[1], umax = rect[2], vmax = rect[3];
    // The rectangle's v runs opposite to the texture coordinate, hence 1 - v: layout 0's large
    // image, with v 0 to 0.5, reads coordinates 0.5 to 1. The corners follow one another around
    // the quad, as a quad primitive needs.
    out[0] = FlareVertex{Vector3f(cx - a, cy - c, p.z), bytes, umax, 1.0F - vmin};
    out[1] = FlareVertex{Vector3f(cx + c, cy - a, p.z), bytes, umin, 1.0F - vmin};
    out[2] = FlareVertex{Vector3f(cx + a, cy + c, p.z), bytes, umin, 1.0F - vmax};
    out[3] = FlareVertex{Vector3f(cx - c, cy + a, p.z), bytes, umax, 1.0F - vmax};
}

// Works in two passes over the flares: the first queues the vertices of the visible ones, the
// second walks the same flares in the same order and draws their parts of the chunk. Both must
// count elements alike.
void FlareManager::RenderFlares()
{
    using namespace FlareManagerDetail;
    // Reset before the early returns, so a render that draws nothing reports 0.
    m_LastDrawCount = 0;
    Orvex::Material* material = CastObjectTo<Orvex::Material>(Object::IDToPointer(m_Material));
    if (material == nullptr)
    {
        // No material while the shader is missing; looked up again on the next render.
        if (Shader* shader = FindColorUVShader("Hidden/Internal-Flare", "Internal-Flare.shader"))
        {
            material = Orvex::Material::NewForShader(shader, kHideFlagsDroppedComponent);
            // Kept as an instance ID, not a pointer, so a material destroyed in the meantime
            // resolves to null and is made again.
            m_Material = material != nullptr ? material->GetInstanceID() : 0;
        }
    }
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    GfxDevice* device = GetGfxDevice();
    if (shader == nullptr || camera == nullptr || device == nullptr)
        return;
    // Must come before the values are read, as it fades them and may lengthen their array.
    UpdateVisibility(*camera);
    const auto values = m_Visibility.find(camera->GetInstanceID());
    if (values == m_Visibility.end())
        return;

    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const float nearClip = camera->GetNear();
    const RenderSettings* settings = PeekRenderSettings();
    const bool linearColors = GetActiveColorSpace() == kLinearColorSpace;
    FlareVertexJobs jobs(*device, sizeof(FlareVertex));
    dynamic_array<int> drawn(kMemTempAlloc);
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareRecord& record = m_Flares[i];
        const float v = i < values->second.size() ? values->second[i] : 0.0F;
        // Written as a negated comparison so that a NaN is skipped as well.
        if (!record.used || !(v > 0.0F))
            continue;
        const FlareAsset* asset = FindFlareAsset(record.flare);
        Texture* texture = asset != nullptr ? FlareTexture(*asset) : nullptr;
        if (texture == nullptr)
            continue;
        const int count = int(asset->elements.size());
        // A flare with more elements than one job writes draws its first ones, saying so once.
        const int used = std::min(count, int(kElementsPerVertexJob));
        if (used < count)
        {
            LogOnce(FormatString("A flare of %d elements draws only its first %d.", count, int(kElementsPerVertexJob))
                        .c_str(),
                    kScriptingWarning, record.flare);
        }
        if (used == 0)
            continue;
        // A directional flare is placed towards the light at twice the near distance, so a unit
        // direction and a near plane of 0.3 give a point 0.6 units away.
        const Vector3f p = record.directional ? -worldToCamera.MultiplyVector3(record.position * (2.0F * nearClip))
                                              : worldToCamera.MultiplyPoint3(record.position);
        float brightness = v * record.brightness;
        // The fog factor is the share lost to fog: 0.25 leaves 75 percent of the brightness.
        if (asset->useFog && settings != nullptr)
            brightness *= 1.0F - settings->FogFactorAt(p.z);
        // A flare's elements are not split between jobs: with 60 queued and 10 to come, the open
        // job is closed and the flare starts the next one.
        if (jobs.OpenCount() + used > kElementsPerVertexJob)
            jobs.Close();
        // Half a texel as a fraction of the texture: a width of 256 gives about 0.002. The lower
        // limit of 1 avoids dividing by zero for a texture without data.
        const float halfU = 0.5F / float(std::max(texture->GetDataWidth(), 1));
        const float halfV = 0.5F / float(std::max(texture->GetDataHeight(), 1));
        for (int e = 0; e < used; ++e)
        {
            FlareElementDraw& draw = jobs.Add(linearColors);
            draw.element = asset->elements[size_t(e)];
            draw.brightness = brightness;
            draw.color = record.color;
            draw.textureLayout = asset->textureLayout;
            draw.cameraSpacePosition = p;
            draw.halfTexelU = halfU;
            draw.halfTexelV = halfV;
        }
        // Noted only for flares that queued elements, so this list matches the order of the quads
        // in the chunk.
        drawn.push_back(int(i));
    }
    DynamicVBOChunkHandle chunk;
    if (!jobs.Run(kPrimitiveQuads, chunk))
        return;

    // The vertices are already in camera space, so view and world must not move them again. The
    // object lives to the end of the function and so spans every draw below.
    const ColorUVIdentityViewWorld identity(*device);

    DynamicVBO& vbo = device->GetDynamicVBO();
    const DynamicVBOChunk* chunkRecord = vbo.GetChunkRecord(chunk, false);
    // Quads drawn as indexed triangles (devices without quads) count their indices from the chunk's
    // first vertex.
    const bool indexed = chunkRecord != nullptr && chunkRecord->hasIndices;
    static const FastPropertyName kFlareTexture("_FlareTexture");
    ShaderPassContext& context = GetShaderPassContext();
    const VertexInputBindings* channels = nullptr;
    UInt32 runStart = 0;
    UInt32 runEnd = 0;
    // Draws the vertices from runStart up to runEnd with the texture and pass set last. If a run
    // of 3 quads follows 5 others, it covers vertices 20 to 32, or with indices starts at index 30
    // and takes 18; the indexed range begins at vertex 0 and must reach up to runEnd.
    const auto drawRun = [&]() {
        if (runEnd > runStart && channels != nullptr)
        {
            const UInt32 quads = (runEnd - runStart) / 4;
            const DynamicVBOSubRange range =
                indexed ? DynamicVBOSubRange{sizeof(FlareVertex), 0, runEnd, runStart / 4 * 6, quads * 6}
                        : DynamicVBOSubRange{sizeof(FlareVertex), runStart, runEnd - runStart, 0, 0};
            vbo.DrawChunk(chunk, *channels, kFlareChannelMask, GetColorUVDeclaration(*device, channels->channelMask),
                          &range, 1);
            ++m_LastDrawCount;
        }
        // Moves on even when nothing was drawn, so the next run cannot include these vertices.
        runStart = runEnd;
    };
    Texture* previous = nullptr;
    for (int slot : drawn)
    {
        const FlareAsset& asset = *FindFlareAsset(m_Flares[size_t(slot)].flare);
        Texture* texture = FlareTexture(asset);
        // The pending run is drawn before the texture changes, because it belongs to the old one.
        // Flares are not sorted by texture: A, A, B, A makes three runs.
        if (texture != previous)
        {
            drawRun();
            SetGlobalTextureProperty(kFlareTexture.GetID(), texture, context);
            // The pass is activated after the texture is set. If it yields no channels, drawRun
            // skips this texture's run.
            channels = material->ActivatePass(0, context, shader->ActiveSubShaderIndex());
            previous = texture;
        }
        // The same limit as in the first pass, with four vertices per element. A different count
        // here would shift the later runs onto other flares' quads.
        runEnd += UInt32(std::min(int(asset.elements.size()), int(kElementsPerVertexJob))) * 4;
    }
    // The last run has no texture change after it to trigger its draw.
    drawRun();
}

FlareManager& GetFlareManager()
{
    using FlareManagerDetail::s_FlareManager;
    if (s_FlareManager == nullptr)
        s_FlareManager = ORVEX_NEW_ALIGNED(FlareManager, kMemRenderer, 16)();
    return *s_FlareManager;
}

FlareManager* PeekFlareManager()
{
    // Does not create the manager, so code that only wants to leave it cannot bring it back after
    // cleanup.
    return FlareManagerDetail::s_FlareManager;
}
