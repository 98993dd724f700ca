/*
 * Gives tests clips, game objects, time and renderer callbacks that they control, and undoes the
 * shared parts afterwards. The free functions build a clip one curve or event at a time and call
 * PostLoad after each addition. RecordingRendererServices installs itself on construction and
 * uninstalls on destruction, while LegacyAnimationTest does the same for the clock and the time
 * manager in SetUp and TearDown. Objects made through the fixture's Make and Clip are remembered
 * by instance ID for TearDown.
 */
#pragma once
// Test support for the legacy Animation component: legacy clips made in code, a fixture with a time
// manager in the manager table whose clock the test moves, game objects with an Animation component,
// and renderer services that record what animation writes into renderers (each renderer has a
// visibility flag the test sets).
//   LegacyAnimationTest: Orvex::GameObject* go = Make("Marker"); Animation* animation = AddAnimation(*go);
//   AnimationClip* clip = NewLegacyClip("Pulse");
//   AddPositionCurve(*clip, "", {{0, Vector3f(0, 0, 0)}, {1, Vector3f(1, 0, 0)}});

#include "Runtime/Animation/AnimatedRendererServices.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace LegacyAnimationTesting
{
// The caller owns the clip and must destroy it; the fixture's Clip does that by itself. Despite
// the name, passing false for legacy gives a clip that is not legacy, as NewMovingClip does.
inline AnimationClip* NewLegacyClip(const char* name, bool legacy = true)
{
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetName(name);
    clip->SetLegacy(legacy);
    return clip;
}

// Linear keys (slopes from neighbours) so that samples between keys are easy to predict.
template<typename Curve, typename Value>
void FillLinear(Curve& curve, const std::vector<std::pair<float, Value>>& keys)
{
    for (size_t i = 0; i < keys.size(); ++i)
    {
        // Multiplying by zero gives a zero of the right type for both float and Vector3f; a single
        // key keeps this flat slope.
        Value slope = keys[i].second * 0.0F;
        if (keys.size() > 1)
        {
            // The slope spans the keys on both sides, and an end key uses itself in place of the
            // missing neighbour. Keys (0, 0), (1, 1), (2, 4) get slopes 1, (4 - 0) / 2 = 2, and 3.
            // Key times must increase, since the difference between them is a divisor.
            const size_t a = i == 0 ? 0 : i - 1;
            const size_t b = i + 1 < keys.size() ? i + 1 : i;
            if (a != b)
                slope = (keys[b].second - keys[a].second) * (1.0F / (keys[b].first - keys[a].first));
        }
        curve.AddKey(KeyframeTpl<Value>(keys[i].first, keys[i].second, slope, slope));
    }
}

inline void AddPositionCurve(AnimationClip& clip, const char* path, const std::vector<std::pair<float, Vector3f>>& keys)
{
    Vector3Curve record;
    record.path = path;
    FillLinear(record.curve, keys);
    clip.GetPositionCurves().push_back(record);
    clip.PostLoad(kPostLoadCreatedFromCode);
}

// Both slopes are zero here, unlike in FillLinear, so every key is flat and a test should not
// expect an even turning rate between keys.
inline void AddRotationCurve(AnimationClip& clip, const char* path,
                             const std::vector<std::pair<float, Quaternionf>>& keys)
{
    QuaternionCurve record;
    record.path = path;
    for (const auto& key : keys)
        record.curve.AddKey(
            KeyframeTpl<Quaternionf>(key.first, key.second, Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
    clip.GetRotationCurves().push_back(record);
    clip.PostLoad(kPostLoadCreatedFromCode);
}

inline void AddFloatCurve(AnimationClip& clip, const char* path, int classID, const char* attribute,
                          const std::vector<std::pair<float, float>>& keys, SInt32 scriptInstanceID = 0)
{
    FloatCurve record;
    record.path = path;
    record.classID = classID;
    record.attribute = attribute;
    record.script.instanceID = scriptInstanceID;
    FillLinear(record.curve, keys);
    clip.GetFloatCurves().push_back(record);
    clip.PostLoad(kPostLoadCreatedFromCode);
}

// Keeps the events in time order if they already were, and puts an event after those with the same
// time. With events at 0.25, 0.5 and 0.5, a new one at 0.5 goes to index 3 and one at 0.3 to index
// 1.
inline void AddEvent(AnimationClip& clip, float time, const char* function)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    AnimationClip::Events& events = clip.GetEvents();
    size_t at = 0;
    while (at < events.size() && events[at].time <= time)
        ++at;
    events.insert(events.begin() + at, event);
    clip.PostLoad(kPostLoadCreatedFromCode);
}

// Renderer services over a table per renderer instance ID: visibility, material count and the writes.
struct RecordingRendererServices
{
    // The callbacks capture nothing, so they reach the recorder through this pointer. Only one
    // recorder can be active at a time: a second one takes over, and destroying either clears the
    // registration.
    static RecordingRendererServices*& Current()
    {
        static RecordingRendererServices* current = nullptr;
        return current;
    }

    RecordingRendererServices()
    {
        Current() = this;
        // Indexing the map adds false for an unknown renderer, so a renderer is invisible until
        // the test sets its flag.
        m_Services.isVisible = [](Object& renderer) { return Current()->visible[renderer.GetInstanceID()]; };
        // A renderer without an entry counts as having one material, and the lookup adds nothing
        // to the map.
        m_Services.getMaterialCount = [](Object& renderer) {
            auto found = Current()->materialCounts.find(renderer.GetInstanceID());
            return found != Current()->materialCounts.end() ? found->second : 1;
        };
        m_Services.setMaterialFloat = [](Object&, int index, int property, float value) {
            Current()->writes.push_back(Write{index, property, -1, value});
        };
        m_Services.setMaterialVectorComponent = [](Object&, int index, int property, int component, float value) {
            Current()->writes.push_back(Write{index, property, component, value});
        };
        // The offset of 10 keeps these writes apart from vector components: component 2 is
        // recorded as 12, where a vector write would record 2.
        m_Services.setMaterialTextureScaleOffsetComponent = [](Object&, int index, int property, int component,
                                                               float value) {
            Current()->writes.push_back(Write{index, property, 10 + component, value});
        };
        // One shape name is known, "smile" at index 2; any other name gives -1, which lets a test
        // cover a missing shape.
        m_Services.getBlendShapeIndex = [](Object&, const char* name) { return std::string(name) == "smile" ? 2 : -1; };
        // The shape index goes into the property field and material is -1, so weight 50 on "smile"
        // is recorded as {-1, 2, -2, 50}.
        m_Services.setBlendShapeWeight = [](Object&, int index, float weight) {
            Current()->writes.push_back(Write{-1, index, -2, weight});
        };
        SetAnimatedRendererServices(&m_Services);
    }
    ~RecordingRendererServices()
    {
        SetAnimatedRendererServices(nullptr);
        Current() = nullptr;
    }
    // The installed services pointer and Current() hold this object's address, and a copy's
    // destructor would clear both while the original was still in use.
    RecordingRendererServices(const RecordingRendererServices&) = delete;
    RecordingRendererServices& operator=(const RecordingRendererServices&) = delete;

    // The renderer is not recorded, so a test with several renderers can tell their writes apart
    // only by order or by value.
    struct Write
    {
        int material;
        int property;
        int component; // -1 float, 0-3 vector, 10-13 scale and offset, -2 blend shape
        float value;
    };
    std::map<SInt32, bool> visible;
    std::map<SInt32, int> materialCounts;
    std::vector<Write> writes;

private:
    AnimatedRendererServices m_Services{};
};

// A time manager in the manager table whose clock the test sets; game objects made with Make are
// destroyed at the end.
class LegacyAnimationTest : public ::testing::Test
{
protected:
    // A function-level static, because the time manager takes a plain function that has no fixture
    // to refer to. Its value outlives a test, so SetUp sets it back to 0.
    static double& Clock()
    {
        static double clock = 0.0;
        return clock;
    }
    static double ReadClock() { return Clock(); }

    // The test's clock is installed before the manager is made, and the manager is in its table
    // slot before its time is reset.
    void SetUp() override
    {
        Clock() = 0.0;
        TimeManager::SetRealtimeClock(&ReadClock);
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->InitializeDefaults();
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Time->ResetTime(true);
    }
    // Game objects go first, while the clips their components may use and the time manager still
    // exist. The table slot is emptied before the manager is destroyed, so it never points to a
    // destroyed object.
    void TearDown() override
    {
        for (SInt32 id : m_Made)
            DestroyTestHierarchy(CastObjectTo<Orvex::GameObject>(Object::IDToPointer(id)));
        m_Made.clear();
        for (SInt32 id : m_Assets)
            DestroySingleObject(Object::IDToPointer(id));
        m_Assets.clear();
        SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Time);
        TimeManager::SetRealtimeClock(nullptr);
    }

    // Only objects made without a father are listed for TearDown, since a child goes with its
    // father's hierarchy. The child's local values stay as they were, so its world position
    // follows the father.
    Orvex::GameObject* Make(const char* name, Orvex::GameObject* father = nullptr)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        if (father != nullptr)
            gameObject->QueryTransform()->SetParent(father->QueryTransform(), Transform::kLocalValuesStay);
        else
            m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    // The component is attached before PostLoad, so it already belongs to its game object when
    // that step runs. T must provide kClassID.
    template<typename T>
    T* AddComponentOf(Orvex::GameObject& gameObject)
    {
        T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        component->InitializeDefaults();
        gameObject.AddComponentInternal(*component);
        component->PostLoad(kPostLoadCreatedFromCode);
        return component;
    }

    Animation* AddAnimation(Orvex::GameObject& gameObject) { return AddComponentOf<Animation>(gameObject); }

    // Use this rather than NewLegacyClip inside a fixture test; a clip registered here must not be
    // destroyed by hand as well.
    AnimationClip* Clip(const char* name, bool legacy = true)
    {
        AnimationClip* clip = NewLegacyClip(name, legacy);
        m_Assets.push_back(clip->GetInstanceID());
        return clip;
    }

    TimeManager* m_Time = nullptr;
    std::vector<SInt32> m_Made;
    std::vector<SInt32> m_Assets;
};
} // namespace LegacyAnimationTesting
