/*
 * Chooses, for each camera and LOD group, which levels are drawn and how far they have faded, and
 * hands culling raw pointers to the result. UpdateForCamera finds or creates the camera's record,
 * grows its arrays to the group count, has Compute run SelectLODState over the groups unless the
 * stored values are fresh enough, then drops stale records. The stored state and fade are also
 * input to the next computation, because animated fades advance from them. ComputeLODFade turns a
 * group's pair into one renderer's value, and a small registry numbers further managers after the
 * global one.
 */
#include "Runtime/Rendering/LODGroupManager.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Rendering/CullResults.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace LODGroupManagerDetail
{
LODGroupManager* s_Manager = nullptr;
LODGroupManager::RealtimeClock s_Clock = nullptr;

void CreateLODGroupManager(void*)
{
    s_Manager = ORVEX_NEW(LODGroupManager, kMemRenderer)();
}

void DestroyLODGroupManager(void*)
{
    ORVEX_DELETE(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

RuntimeInitializeAndCleanup s_LODGroupManagerRegistration(&CreateLODGroupManager, &DestroyLODGroupManager);

double Now()
{
    return s_Clock != nullptr ? s_Clock() : GetRealtimeSeconds();
}

// The fade modes are bit patterns that float comparison cannot separate: -0.0 compares equal to
// 0.0. Copying the bytes keeps 0x80000000 distinct from a plain zero.
UInt32 FloatBits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool IsAnimatedFade(UInt32 bits)
{
    return bits == kLODFadeAnimated || bits == kLODFadeAnimatedBothWays;
}

// The animated cross-fade towards level bit `a`; false when it does not apply.
bool AnimatedCrossFadeStep(UInt32 pattern, UInt8 a, float delta, UInt8& state, float& fade)
{
    // The negated test refuses NaN as well as zero and negative steps; SelectLODState then
    // switches level without a fade.
    if (!(delta > 0.0F))
        return false;
    const UInt8 finer = UInt8(a >> 1);
    const UInt8 coarser = UInt8(a << 1);
    if (pattern == kLODFadeAnimatedBothWays)
    {
        // In a pair, fade is the finer level's share, so arriving from the finer level it runs
        // from 1 down to 0. The first step only sets up the pair; later ones subtract delta.
        if (state == finer)
        {
            state = UInt8(a | finer);
            fade = 1.0F;
            return true;
        }
        if (state == UInt8(a | finer))
        {
            fade -= delta;
            if (fade <= 0.0F)
            {
                state = a;
                fade = 0.0F;
            }
            return true;
        }
    }
    // Arriving from the coarser level, `a` is the finer one of the pair, so its share rises from 0
    // to 1. A camera that turns back halfway finds the pair already set, and the fade continues
    // from its present value instead of restarting.
    if (state == coarser)
    {
        state = UInt8(a | coarser);
        fade = 0.0F;
        return true;
    }
    if (state == UInt8(a | coarser))
    {
        fade += delta;
        if (fade >= 1.0F)
        {
            state = a;
            fade = 0.0F;
        }
        return true;
    }
    return false;
}
} // namespace LODGroupManagerDetail

LODCameraData::LODCameraData(const Camera* owner)
    : camera(owner), lastComputation(0.0), states(kMemRenderer), fades(kMemRenderer)
{
}

LODGroupManager::LODGroupManager()
    : m_ManagerIndex(0), m_Groups(kMemRenderer), m_LODBias(1.0F), m_MaximumLODLevel(0),
      m_CrossFadeAnimationDuration(0.5F), m_CameraData(kMemRenderer)
{
    // Fills the reserved entry 0, so the first AddGroup returns 1.
    m_Groups.push_back(LODGroupRecord());
}

LODGroupManager::~LODGroupManager()
{
    for (LODCameraData* data : m_CameraData)
        ORVEX_DELETE(data, kMemRenderer);
}

int LODGroupManager::AddGroup(const LODGroupRecord& record)
{
    m_Groups.push_back(record);
    return int(m_Groups.size()) - 1;
}

// One clock serves all managers. Stored computation times are not converted: if the new clock
// reads lower, the differences are negative and cameras keep their stored states until it catches
// up.
void LODGroupManager::SetRealtimeClock(RealtimeClock clock)
{
    LODGroupManagerDetail::s_Clock = clock;
}

LODCameraData* LODGroupManager::FindCameraData(const Camera* camera)
{
    for (LODCameraData* data : m_CameraData)
    {
        if (data->camera == camera)
            return data;
    }
    return nullptr;
}

void LODGroupManager::UpdateForCamera(LODDataRecord& outResult, const LODParameters& parameters, const Camera* camera,
                                      float timeDelta)
{
    LODCameraData* data = FindCameraData(camera);
    // A new record is always computed: its time of 0 would otherwise keep a camera that first
    // culls within a millisecond of start-up from drawing any group.
    bool fresh = false;
    if (data == nullptr)
    {
        data = ORVEX_NEW(LODCameraData, kMemRenderer)(camera);
        // The list holds pointers, so its growth leaves the arrays of other cameras, which culling
        // may be reading, where they are.
        m_CameraData.push_back(data);
        fresh = true;
    }
    // Groups added since the record was made get entries of their own (nothing drawn, no fade)
    // before anything reads or writes them.
    const size_t groupCount = m_Groups.size();
    if (data->states.size() < groupCount)
    {
        // Growing can move the arrays, so pointers from an earlier update may no longer hold;
        // outResult is filled only after this.
        data->states.resize(groupCount, 0);
        data->fades.resize(groupCount, 0.0F);
    }

    const double now = LODGroupManagerDetail::Now();
    // A second cull of the same camera within a millisecond reuses the stored values, so animated
    // fades do not advance twice.
    if (fresh || now - data->lastComputation > 0.001)
    {
        data->lastComputation = now;
        Compute(*data, parameters, timeDelta);
    }
    outResult.states = data->states.data();
    outResult.fades = data->fades.data();
    outResult.groupCount = int(groupCount);
    RemoveStaleCameraData();
}

// The metric x is the view's height at the group's distance, divided by the bias. At 90 degrees
// the half angle's tangent is 1, so size is 2 and a group 4 units away gets 8; a bias of 2 halves
// that to 4, which keeps finer levels longer. Orthographic views ignore distance.
void LODGroupManager::Compute(LODCameraData& data, const LODParameters& parameters, float timeDelta)
{
    float size;
    if (parameters.orthographic)
        size = 2.0F * parameters.orthographicSize / m_LODBias;
    else
    {
        const float halfAngle = parameters.fieldOfView / 360.0F * 2.0F * 3.14159265358979F * 0.5F;
        size = 2.0F * std::tan(halfAngle) / m_LODBias;
    }
    const int startLevel = m_MaximumLODLevel;
    // Keeps the shift in range for large levels. The bit is then unused, since SelectLODState
    // finds no level at or after startLevel.
    const UInt32 startBit = startLevel >= kMaximumLODLevels ? 128U : (1U << startLevel);
    // The share of a whole fade that this step covers: 0.1 s of a 0.5 s duration is 0.2.
    const float animationDelta = timeDelta / m_CrossFadeAnimationDuration;

    data.fades[0] = 0.0F;
    for (size_t g = 1; g < m_Groups.size(); ++g)
    {
        const LODGroupRecord& group = m_Groups[g];
        float x = size;
        if (!parameters.orthographic)
            x *= Magnitude(parameters.cameraPosition - group.worldReferencePoint);
        SelectLODState(group, x, startLevel, startBit, animationDelta, data.states[g], data.fades[g]);
        // Two levels at once: an animated cross-fade in progress, which moves on with time.
        const UInt8 state = data.states[g];
        if ((state & (state - 1)) != 0 && data.fades[g] != 0.0F)
            RequestPictureFrame("LOD cross-fade");
    }
}

void LODGroupManager::RemoveCameraData(const Camera* camera)
{
    for (size_t i = 0; i < m_CameraData.size(); ++i)
    {
        if (m_CameraData[i]->camera != camera)
            continue;
        ORVEX_DELETE(m_CameraData[i], kMemRenderer);
        // FindCameraData runs before a record is added, so a camera has at most one and the search
        // can stop here.
        m_CameraData.erase(m_CameraData.begin() + i);
        return;
    }
}

void LODGroupManager::RemoveStaleCameraData()
{
    const double now = LODGroupManagerDetail::Now();
    for (size_t i = 0; i < m_CameraData.size();)
    {
        if (now - m_CameraData[i]->lastComputation > double(m_CrossFadeAnimationDuration))
        {
            ORVEX_DELETE(m_CameraData[i], kMemRenderer);
            // Erasing moves the next record into slot i, so i advances only when a record is kept.
            m_CameraData.erase(m_CameraData.begin() + i);
        }
        else
            ++i;
    }
}

void SelectLODState(const LODGroupRecord& group, float x, int startLevel, UInt32 startBit, float animationDelta,
                    UInt8& state, float& fade)
{
    using namespace LODGroupManagerDetail;
    if (group.forcedState != 0)
    {
        state = UInt8(group.forcedState);
        fade = 0.0F;
        return;
    }
    const int levelCount = std::min(group.levelCount, kMaximumLODLevels);
    // A metric equal to the cull distance still counts as inside.
    if (startLevel < levelCount && !(x > group.cullDistance))
    {
        UInt32 bit = startBit;
        for (int i = startLevel; i < levelCount; ++i, bit <<= 1)
        {
            const float d = group.levelEndDistances[i];
            // The first level whose end lies strictly beyond x wins, so the ends must ascend. With
            // ends 10 and 20, x = 10 already selects level 1.
            if (!(d > x))
                continue;
            const float f = group.levelFadeParameters[i];
            const UInt32 pattern = FloatBits(f);
            const UInt8 levelBit = UInt8(bit);
            if (f > 0.0F)
            {
                // The cross-fade fills the last f units before the level's end. With d = 10 and f
                // = 4, x = 8 gives both bits and fade 2 / 4 = 0.5; at x = 6 the level is still
                // drawn alone.
                if (f > d - x)
                {
                    state = UInt8(levelBit | (levelBit << 1));
                    fade = (d - x) / f;
                }
                else
                {
                    state = levelBit;
                    fade = 0.0F;
                }
            }
            else if (pattern == kLODFadePercentage)
            {
                // Measures progress through the level's own span. If the maximum level skips finer
                // ones, x can lie before that span and the fade is negative, which ComputeLODFade
                // turns into 0.
                const float previous = i > 0 ? group.levelEndDistances[i - 1] : group.levelZeroStartDistance;
                state = levelBit;
                fade = (x - previous) / (d - previous);
            }
            else if (IsAnimatedFade(pattern))
            {
                // No step applies when the level is settled, when the camera jumped over a level
                // or when no time passed; the level is then set at once.
                if (!AnimatedCrossFadeStep(pattern, levelBit, animationDelta, state, fade))
                {
                    state = levelBit;
                    fade = 0.0F;
                }
            }
            else
            {
                state = levelBit;
                fade = 0.0F;
            }
            return;
        }
        // Past the last end but within the cull distance, for example x = 42 with ends up to 40
        // and culling at 100, drawing stops at once.
        state = 0;
        fade = 0.0F;
        return;
    }

    // Beyond the last level or the cull distance: an animated last level fades out into bit n.
    if (levelCount > 0 && IsAnimatedFade(FloatBits(group.levelFadeParameters[levelCount - 1])))
    {
        // No level owns this bit, so nothing is drawn, yet the state remembers that the group has
        // faded out. With two levels it is 4: when level 1 is selected again,
        // AnimatedCrossFadeStep sees 4 as its coarser neighbour and fades the level back in.
        const UInt8 beyond = UInt8(1U << levelCount); // 0 for eight levels
        const UInt8 last = UInt8(beyond >> 1);
        if (animationDelta > 0.0F && state == last)
        {
            state = UInt8(beyond | last);
            fade = 1.0F;
        }
        else if (state == UInt8(beyond | last))
        {
            fade -= animationDelta;
            if (fade <= 0.0F)
            {
                state = beyond;
                fade = 0.0F;
            }
        }
        else
        {
            state = beyond;
            fade = 0.0F;
        }
        return;
    }
    state = 0;
    fade = 0.0F;
}

float ComputeLODFade(int groupIndex, UInt32 rendererMask, const UInt8* states, const float* fades)
{
    if (rendererMask == 0)
        return 0.0F;
    const UInt8 state = states[groupIndex];
    const float fade = fades[groupIndex];
    const int bits = std::popcount(UInt32(state));
    // A single level means percentage fading, marked by the negative sign.
    if (bits == 1)
        return fade >= 0.0F ? -fade : 0.0F;
    // A renderer belonging to both levels stays fully drawn, so it gets no fade.
    if (bits != 2 || (rendererMask & state) == state)
        return 0.0F;
    // Isolates the lowest set bit, the finer level: state 6 gives 2. Its renderers take fade,
    // those of the coarser level the remainder.
    const UInt32 lower = UInt32(state) & (~UInt32(state) + 1U);
    float f = (rendererMask & lower) != 0 ? fade : 1.0F - fade;
    if (f > 0.5F)
        return std::min(std::max(f, 0.5001F), 0.9999F);
    return std::min(std::max(f, 0.0001F), 0.4999F);
}

// Valid only between start-up and shutdown, as the pointer is dereferenced untested;
// GetLODGroupManagerPtr returns null outside that time.
LODGroupManager& GetLODGroupManager()
{
    return *LODGroupManagerDetail::s_Manager;
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return LODGroupManagerDetail::s_Manager;
}

namespace LODGroupManagerDetail
{
// The modules' managers, after the global one.
std::vector<LODGroupManager*> s_ModuleManagers;

// Index 0 stays with the global manager, so an index equals the manager's place in the list from
// GetLODGroupManagers.
void RenumberModuleManagers()
{
    for (size_t i = 0; i < s_ModuleManagers.size(); ++i)
        s_ModuleManagers[i]->SetManagerIndex(int(i) + 1);
}
} // namespace LODGroupManagerDetail

void GetLODGroupManagers(dynamic_array<LODGroupManager*>& outManagers)
{
    using namespace LODGroupManagerDetail;
    outManagers.clear();
    // Without the global manager the list stays empty even if modules are registered, because
    // their places count from it.
    if (s_Manager == nullptr)
        return;
    outManagers.push_back(s_Manager);
    for (LODGroupManager* manager : s_ModuleManagers)
        outManagers.push_back(manager);
}

// Keeps only the address, so the manager must unregister before it is destroyed. Registering
// twice, or passing the global manager, changes nothing.
void RegisterLODGroupManager(LODGroupManager& manager)
{
    using namespace LODGroupManagerDetail;
    if (&manager == s_Manager ||
        std::find(s_ModuleManagers.begin(), s_ModuleManagers.end(), &manager) != s_ModuleManagers.end())
        return;
    s_ModuleManagers.push_back(&manager);
    RenumberModuleManagers();
}

// Removing the first of indices 1, 2 and 3 renumbers the others to 1 and 2. The removed manager
// keeps its last index.
void UnregisterLODGroupManager(LODGroupManager& manager)
{
    using namespace LODGroupManagerDetail;
    std::erase(s_ModuleManagers, &manager);
    RenumberModuleManagers();
}
