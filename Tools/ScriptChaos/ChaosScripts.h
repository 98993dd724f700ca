#pragma once
// The script assembly "ScriptChaos.dll": script components that change the world from inside every
// callback the engine makes, as careless script authors do, to show that every engine walk calling
// script code survives it.
//
// ChaosMonkey: in each callback it can receive (the lifecycle messages, the per-frame messages,
// the transform messages, the quit message, messages by name, invokes, and each step of its
// coroutines: MoveNext, get_Current) it draws from one seeded generator whether and what to do: destroy itself, a
// sibling, its parent or a child (now or delayed), re-parent itself or a relative, reorder
// siblings, add or remove script components, spawn or clone objects, switch objects and
// components on and off, start and stop coroutines (by name, by enumerator, by handle, with null
// or "" and all at once), yield every kind of value, and send, broadcast and send upwards
// messages. The only script exception it expects is the null reference of a dead wrapper.
//
// ChaosDirector: one per scene. It seeds the generator, builds the population (monkeys in random
// trees under a few anchor objects) and keeps it up, replacing what the monkeys destroyed.
//
// One generator serves every choice, so a run is repeated exactly by its seed and its settings.

#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/List.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdint>

namespace Chaos
{
struct ChaosRoutine;

// What the host sets before the first scene loads.
struct ChaosSettings
{
    std::uint64_t seed = 1;
    // Live monkeys the director keeps up.
    std::int32_t population = 200;
    // Per mille of callbacks in which a monkey acts.
    std::int32_t actionsPerMille = 60;
};
ChaosSettings& GetChaosSettings();

// How much happened; the host prints it at the end.
struct ChaosCounters
{
    std::int64_t callbacks = 0;
    std::int64_t actions = 0;
    std::int64_t spawned = 0;
    std::int64_t deadWrappers = 0;
};
ChaosCounters& GetChaosCounters();

struct ChaosMonkey : OrvexEngine::MonoBehaviour
{
    // The last coroutine started and its enumerator, for the stops by handle and by enumerator.
    OrvexEngine::Coroutine* m_LastHandle;
    Kestro::Object* m_LastRoutine;
    std::int32_t m_Serial;

    void Awake() { Act("Awake"); }
    void OnEnable() { Act("OnEnable"); }
    void Start() { Act("Start"); }
    void Update() { Act("Update"); }
    void LateUpdate() { Act("LateUpdate"); }
    void FixedUpdate() { Act("FixedUpdate"); }
    void OnDisable() { Act("OnDisable"); }
    void OnDestroy() { Act("OnDestroy"); }
    void OnBeforeTransformParentChanged() { Act("OnBeforeTransformParentChanged"); }
    void OnTransformParentChanged() { Act("OnTransformParentChanged"); }
    void OnTransformChildrenChanged() { Act("OnTransformChildrenChanged"); }
    void OnApplicationQuit() { Act("OnApplicationQuit"); }
    // Messages by name, with and without a value, and the target of invokes.
    void Poke() { Act("Poke"); }
    void Nudge(std::int32_t) { Act("Nudge"); }
    void Tick() { Act("Tick"); }
    // Wakes its own game object again (an inactive object still gets its invokes).
    void Wake();
    // Coroutines started by name, with and without a value.
    Kestro::IEnumerator* Routine();
    Kestro::IEnumerator* RoutineWith(Kestro::Object* value);
    // A yield that stops every coroutine of the behaviour before handing back its value.
    Kestro::Object* Abort();

    // Draws whether to act in this callback and, when it does, one action.
    void Act(const char* where);
    ChaosRoutine* NewRoutine(std::int32_t steps);
};

// An enumerator whose every step may act through its owner, and which yields a random value.
struct ChaosRoutine : Kestro::Object
{
    ChaosMonkey* m_Owner;
    Kestro::Object* m_Current;
    std::int32_t m_Steps;

    bool MoveNext();
    Kestro::Object* get_Current();
    void Reset() {}
};

struct ChaosDirector : OrvexEngine::MonoBehaviour
{
    // Plain root objects the monkeys hang under; one destroyed is made again.
    Kestro::ListRef<OrvexEngine::Transform*> m_Anchors;
    std::int32_t m_Frames;

    void Awake();
    void Update();

    // The director of the scene, for the monkeys' re-parenting to an anchor.
    static ChaosDirector* s_Current;
    OrvexEngine::Transform* RandomAnchor();
};
} // namespace Chaos
