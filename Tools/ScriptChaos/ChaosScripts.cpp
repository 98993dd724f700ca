/*
 * Drives a random stress run in which engine callbacks keep changing the scene that raised them.
 * Monkey callbacks and coroutine steps funnel into Act, which by chance picks one change to the
 * hierarchy, components, coroutines, messages or invokes; that change can raise further callbacks,
 * which enter Act again down to a fixed depth. The director seeds the random stream in Awake, then
 * repairs its anchors and refills the population in Update. Every choice draws from the one
 * stream, so adding, dropping or reordering a single draw changes everything a given seed does
 * afterwards. The class registrations at the end supply the names by which methods are started,
 * invoked and messaged.
 */
#include "Tools/ScriptChaos/ChaosScripts.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"

namespace Chaos
{
namespace
{
ChaosSettings s_Settings;
ChaosCounters s_Counters;

// xorshift64*: one stream for every choice of the run.
std::uint64_t s_RandomState = 1;
// Actions started inside actions: past this depth a callback only counts.
int s_ActionDepth = 0;
// With 4, an action may run inside three others; callbacks raised by that fourth one are counted
// but change nothing, which bounds the recursion.
constexpr int kMaxActionDepth = 4;
// Objects deeper than this get a new parent from the anchors instead.
constexpr int kMaxSpawnDepth = 24;

std::uint32_t NextRandom()
{
    // A zero state would stay zero through all three shifts, which is why Awake replaces a zero
    // seed by 1.
    s_RandomState ^= s_RandomState >> 12;
    s_RandomState ^= s_RandomState << 25;
    s_RandomState ^= s_RandomState >> 27;
    // The result is the upper half of the 64-bit product, whose bits are better mixed than the
    // lower ones.
    return std::uint32_t((s_RandomState * 0x2545F4914F6CDD1DULL) >> 32);
}

// 0 .. count-1; 0 for an empty range.
std::int32_t RandomBelow(std::int32_t count)
{
    // An empty range returns without drawing, so the stream does not advance for it.
    return count > 0 ? std::int32_t(NextRandom() % std::uint32_t(count)) : 0;
}

bool Chance(std::int32_t perMille)
{
    // The draw is 0 to 999: 0 per mille never passes, 1000 always does, and 700 passes for 0 to
    // 699. One number is used up even when the outcome is certain.
    return RandomBelow(1000) < perMille;
}

float RandomDelay()
{
    // Gives 0, 0.05, 0.10 or 0.15 seconds. At the player's 1/30 s per frame the longest is four
    // and a half frames, so delayed work comes due among later changes.
    return float(RandomBelow(4)) * 0.05F;
}

Kestro::String* Text(const char* text)
{
    return Kestro::String::New(text);
}

template<typename T>
T* NewObject()
{
    // Takes no constructor arguments; a type that needs them, such as WaitForSeconds, gets a
    // separate Ctor call from the caller.
    return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
}

bool Alive(OrvexEngine::Object* object)
{
    // A wrapper can be non-null after its object was destroyed, so a null test alone is not
    // enough. Callers also pass null, as for a new anchor slot, and rely on getting false.
    return OrvexEngine::Object::op_Implicit(object);
}

// A relative of the transform: 0 itself, 1 its parent, 2 a sibling, 3 a child, 4 its root.
OrvexEngine::Transform* Relative(OrvexEngine::Transform* self, std::int32_t kind)
{
    switch (kind)
    {
        case 1: return self->get_parent();
        case 2:
        {
            OrvexEngine::Transform* parent = self->get_parent();
            const std::int32_t count = parent != nullptr ? parent->get_childCount() : 0;
            // The pick is among all children of the parent, so the "sibling" may be the transform
            // itself. A root has no parent and yields null.
            return count > 0 ? parent->GetChild(RandomBelow(count)) : nullptr;
        }
        case 3:
        {
            const std::int32_t count = self->get_childCount();
            return count > 0 ? self->GetChild(RandomBelow(count)) : nullptr;
        }
        case 4:
        {
            OrvexEngine::Transform* root = self;
            for (OrvexEngine::Transform* up = root->get_parent(); up != nullptr; up = up->get_parent())
                root = up;
            return root;
        }
        default: return self;
    }
}

OrvexEngine::Transform* RandomRelative(OrvexEngine::Transform* self)
{
    // Often null, for a root's parent or a leaf's child, so whoever uses the result has to test
    // it.
    return Relative(self, RandomBelow(5));
}

// A monkey of the game object, when it has one.
ChaosMonkey* MonkeyOf(OrvexEngine::Transform* transform)
{
    if (!Alive(transform))
        return nullptr;
    // One object can carry several monkeys, because AddMonkeys may add another to an object that
    // already has one.
    auto monkeys = transform->get_gameObject()->GetComponents<ChaosMonkey>();
    return monkeys.Length() > 0 ? monkeys.GetAt(RandomBelow(monkeys.Length())) : nullptr;
}

void DestroySomething(OrvexEngine::Object* target)
{
    if (target == nullptr)
        return;
    // The target, and the calling monkey with it, may be gone when this returns; the callers in
    // Act therefore do nothing more with either.
    switch (RandomBelow(3))
    {
        case 0: OrvexEngine::Object::DestroyImmediate(target); break;
        case 1: OrvexEngine::Object::Destroy(target); break;
        default: OrvexEngine::Object::Destroy(target, RandomDelay()); break;
    }
}

OrvexEngine::Object* AsObject(OrvexEngine::Transform* transform, bool wholeObject)
{
    if (transform == nullptr)
        return nullptr;
    return wholeObject ? static_cast<OrvexEngine::Object*>(transform->get_gameObject()) : transform;
}

// A yield value: null, the three waits, a nested enumerator, another coroutine's handle, or one
// that stops every coroutine of the owner first.
Kestro::Object* RandomYield(ChaosMonkey* owner)
{
    // Draws 0 to 8 while the cases cover 1 to 7, so 0 and 8 both yield null: two chances in nine.
    switch (RandomBelow(9))
    {
        case 1:
        {
            auto* wait = NewObject<OrvexEngine::WaitForSeconds>();
            wait->Ctor(RandomDelay());
            return wait;
        }
        case 2: return NewObject<OrvexEngine::WaitForEndOfFrame>();
        case 3: return NewObject<OrvexEngine::WaitForFixedUpdate>();
        // The nested routine is only created here, not started; it goes out as the yielded value,
        // with 1 to 3 steps of its own.
        case 4: return owner->NewRoutine(1 + RandomBelow(3));
        // Null until a coroutine was started, and possibly the handle of the very coroutine that
        // is yielding.
        case 5: return owner->m_LastHandle;
        case 6: return owner->Abort();
        case 7: return Text("a value of no meaning to the engine");
        default: return nullptr;
    }
}

void StartSomeCoroutine(ChaosMonkey* self)
{
    if (!self->get_isActiveAndEnabled())
        return;
    switch (RandomBelow(3))
    {
        case 0:
        {
            ChaosRoutine* routine = self->NewRoutine(1 + RandomBelow(6));
            // Stored before the start, so that if the first step runs inside StartCoroutine, its
            // actions can already stop this routine. m_LastHandle still holds the previous handle
            // until the call returns.
            self->m_LastRoutine = routine;
            self->m_LastHandle = self->StartCoroutine(reinterpret_cast<Kestro::IEnumerator*>(routine));
            break;
        }
        // Starting by name replaces only the handle; m_LastRoutine keeps the last enumerator
        // started directly.
        case 1: self->m_LastHandle = self->StartCoroutine(Text("Routine")); break;
        default:
        {
            std::int32_t value = RandomBelow(100);
            self->m_LastHandle =
                self->StartCoroutine(Text("RoutineWith"), Kestro::Box(Kestro::ClassOf<std::int32_t>(), &value));
            break;
        }
    }
}

void StopSomeCoroutine(ChaosMonkey* self)
{
    // Draws 0 to 6 with cases 0 to 4, so stopping everything takes 5 and 6, two chances in seven.
    switch (RandomBelow(7))
    {
        case 0:
            if (self->m_LastHandle != nullptr)
                self->StopCoroutine(self->m_LastHandle);
            break;
        case 1:
            if (self->m_LastRoutine != nullptr)
                self->StopCoroutine(reinterpret_cast<Kestro::IEnumerator*>(self->m_LastRoutine));
            break;
        case 2: self->StopCoroutine(Text("Routine")); break;
        // The cast selects the string overload, since a bare nullptr would fit the other pointer
        // overloads too.
        case 3: self->StopCoroutine(static_cast<Kestro::String*>(nullptr)); break;
        case 4: self->StopCoroutine(Text("")); break;
        default: self->StopAllCoroutines(); break;
    }
}

void SendSomeMessage(OrvexEngine::Transform* target)
{
    if (target == nullptr)
        return;
    // Nudge goes out with a boxed number from 0 to 9, Poke without an argument. The number is
    // drawn in both cases, so both use the same count of draws.
    const bool withValue = Chance(500);
    std::int32_t value = RandomBelow(10);
    Kestro::Object* argument = withValue ? Kestro::Box(Kestro::ClassOf<std::int32_t>(), &value) : nullptr;
    Kestro::String* name = Text(withValue ? "Nudge" : "Poke");
    // Targets may hold no monkey at all, as a fresh anchor does, so a missing receiver is an
    // expected outcome.
    const auto options = OrvexEngine::SendMessageOptions::DontRequireReceiver;
    switch (RandomBelow(3))
    {
        case 0: target->SendMessage(name, argument, options); break;
        case 1: target->BroadcastMessage(name, argument, options); break;
        default: target->SendMessageUpwards(name, argument, options); break;
    }
}

void Reparent(OrvexEngine::Transform* self)
{
    // The moved transform and its new parent are drawn separately, so the parent may be the moved
    // transform itself or lie below it, and SetParent also gets requests that would close a loop.
    // The last case leaves the parent null, which asks for a root.
    OrvexEngine::Transform* moved = RandomRelative(self);
    if (moved == nullptr)
        return;
    OrvexEngine::Transform* parent = nullptr;
    switch (RandomBelow(4))
    {
        case 0: parent = RandomRelative(self); break;
        case 1:
            parent = ChaosDirector::s_Current != nullptr ? ChaosDirector::s_Current->RandomAnchor() : nullptr;
            break;
        case 2: parent = Relative(moved, 2); break;
        default: break;
    }
    moved->SetParent(parent, Chance(500));
}

void AddMonkeys(OrvexEngine::Transform* transform)
{
    // Limits growth from inside callbacks: with a population of 200, nothing more is added here
    // once the counter has passed 10000. The director's refill raises the same counter but does
    // not test the limit.
    if (transform == nullptr || GetChaosCounters().spawned > 50 * std::int64_t(GetChaosSettings().population))
        return;
    ++s_Counters.spawned;
    switch (RandomBelow(3))
    {
        case 0: transform->get_gameObject()->AddComponent<ChaosMonkey>(); break;
        case 1:
        {
            OrvexEngine::GameObject* spawned = OrvexEngine::GameObject::New(Text("Spawned"));
            spawned->get_transform()->SetParent(transform, false);
            spawned->AddComponent<ChaosMonkey>();
            break;
        }
        default:
            // Copies the whole object with its children, yet raises the counter by one whatever
            // the size of the tree.
            OrvexEngine::Object::Instantiate(static_cast<OrvexEngine::Object*>(transform->get_gameObject()));
            break;
    }
}

void Switch(OrvexEngine::Transform* target, ChaosMonkey* self)
{
    if (target == nullptr)
        return;
    if (Chance(500))
    {
        ChaosMonkey* monkey = MonkeyOf(target);
        if (monkey != nullptr)
            monkey->set_enabled(!monkey->get_enabled());
        return;
    }
    OrvexEngine::GameObject* gameObject = target->get_gameObject();
    // Read before SetActive, whose callbacks may switch the object again; the test below needs the
    // state from before the call.
    const bool active = gameObject->get_activeSelf();
    gameObject->SetActive(!active);
    // An object switched off is woken later by its own invoke, so the population stays busy.
    if (active && target == self->get_transform())
        self->Invoke(Text("Wake"), RandomDelay());
}
} // namespace

ChaosSettings& GetChaosSettings()
{
    // The player fills these in before it loads the first scene, because the director reads the
    // seed and population in Awake.
    return s_Settings;
}

ChaosCounters& GetChaosCounters()
{
    // The player prints these before PlayerCleanup, so callbacks raised during shutdown are
    // missing from the printed sums.
    return s_Counters;
}

void ChaosMonkey::Wake()
{
    // The action may destroy this very monkey, hence the Alive test after it and not before.
    Act("Wake");
    if (Alive(this))
        get_gameObject()->SetActive(true);
}

Kestro::IEnumerator* ChaosMonkey::Routine()
{
    // Even if this action destroys the monkey, the enumerator is still made: NewRoutine only
    // stores the pointer and calls nothing on the engine object.
    Act("Routine");
    // The C++ type does not derive from IEnumerator; the interface is declared in the class
    // registration, so a static_cast would not compile.
    return reinterpret_cast<Kestro::IEnumerator*>(NewRoutine(1 + RandomBelow(6)));
}

Kestro::IEnumerator* ChaosMonkey::RoutineWith(Kestro::Object*)
{
    Act("RoutineWith");
    return reinterpret_cast<Kestro::IEnumerator*>(NewRoutine(1 + RandomBelow(6)));
}

Kestro::Object* ChaosMonkey::Abort()
{
    StopAllCoroutines();
    // The null result lets RandomYield return this call directly as a yield value.
    return nullptr;
}

ChaosRoutine* ChaosMonkey::NewRoutine(std::int32_t steps)
{
    ChaosRoutine* routine = NewObject<ChaosRoutine>();
    routine->m_Owner = this;
    routine->m_Steps = steps;
    return routine;
}

void ChaosMonkey::Act(const char*)
{
    ++s_Counters.callbacks;
    // At the depth limit the test stops before Chance, so such callbacks take nothing from the
    // random stream.
    if (s_ActionDepth >= kMaxActionDepth || !Chance(s_Settings.actionsPerMille))
        return;
    ++s_Counters.actions;
    // Must be undone exactly once on each way out, after the try block or in the catch. Each
    // missed decrement would lower the usable depth for the rest of the run.
    ++s_ActionDepth;
    try
    {
        if (Alive(this))
        {
            OrvexEngine::Transform* self = get_transform();
            // Draws 0 to 12. Reparenting holds two of the thirteen values, the other actions one
            // each.
            switch (RandomBelow(13))
            {
                case 0: DestroySomething(AsObject(self, true)); break;
                // Kinds 1 to 3 only: parent, sibling or child, never the root of the tree.
                case 1: DestroySomething(AsObject(Relative(self, 1 + RandomBelow(3)), true)); break;
                case 2: DestroySomething(MonkeyOf(RandomRelative(self))); break;
                case 3:
                case 4: Reparent(self); break;
                case 5:
                {
                    OrvexEngine::Transform* moved = RandomRelative(self);
                    if (moved != nullptr)
                        moved->SetAsFirstSibling();
                    break;
                }
                case 6: AddMonkeys(RandomRelative(self)); break;
                case 7: StartSomeCoroutine(this); break;
                case 8: StopSomeCoroutine(this); break;
                case 9: SendSomeMessage(RandomRelative(self)); break;
                case 10:
                    switch (RandomBelow(3))
                    {
                        case 0: Invoke(Text("Tick"), RandomDelay()); break;
                        // The added 0.05 keeps the repeat interval above zero, from 0.05 to 0.20
                        // seconds.
                        case 1: InvokeRepeating(Text("Tick"), RandomDelay(), 0.05F + RandomDelay()); break;
                        default: CancelInvoke(); break;
                    }
                    break;
                case 11: Switch(RandomRelative(self), this); break;
                default:
                {
                    // Queries walk what the callbacks above keep changing.
                    auto found = self->get_gameObject()->GetComponentsInChildren<ChaosMonkey>(Chance(500));
                    if (found.Length() > 0)
                        found.GetAt(RandomBelow(found.Length()))->Poke();
                    break;
                }
            }
        }
        else
            ++s_Counters.deadWrappers;
    }
    catch (const Kestro::ScriptException& exception)
    {
        // A wrapper whose object an earlier call destroyed: a script's everyday null reference.
        --s_ActionDepth;
        // Only null references are expected here; other script exceptions travel on, with the
        // depth already restored. Since nested calls catch their own, a dead wrapper ends just the
        // innermost action.
        if (!exception.Is<Kestro::NullReferenceException>())
            throw;
        ++s_Counters.deadWrappers;
        return;
    }
    --s_ActionDepth;
}

bool ChaosRoutine::MoveNext()
{
    // No Alive test is needed, as Act makes it and counts a dead owner.
    if (m_Owner != nullptr)
        m_Owner->Act("MoveNext");
    // With m_Steps at 2 the calls return true, true, then false; later calls stay false because
    // the count keeps falling below zero.
    if (m_Steps-- <= 0)
        return false;
    // Tested after Act, which may have just destroyed the owner. The routine then runs out its
    // remaining steps yielding null. The value is chosen once here, so reading get_Current
    // repeatedly makes no new choice.
    m_Current = m_Owner != nullptr && Alive(m_Owner) ? RandomYield(m_Owner) : nullptr;
    return true;
}

Kestro::Object* ChaosRoutine::get_Current()
{
    if (m_Owner != nullptr)
        m_Owner->Act("get_Current");
    return m_Current;
}

ChaosDirector* ChaosDirector::s_Current = nullptr;

void ChaosDirector::Awake()
{
    // Set before Update is called below, because the monkeys made there may already ask for an
    // anchor.
    s_Current = this;
    s_RandomState = s_Settings.seed != 0 ? s_Settings.seed : 1;
    m_Anchors = Kestro::ListRef<OrvexEngine::Transform*>::New();
    // Fills the scene at once. It needs the seeded stream and the anchor list from the lines
    // above, so it has to stay last.
    Update();
}

OrvexEngine::Transform* ChaosDirector::RandomAnchor()
{
    const std::int32_t count = m_Anchors.Count();
    OrvexEngine::Transform* anchor = count > 0 ? m_Anchors.GetAt(RandomBelow(count)) : nullptr;
    // A dead anchor gives null without a second draw; the director's new monkey then starts as a
    // root unless a live monkey is chosen.
    return Alive(anchor) ? anchor : nullptr;
}

void ChaosDirector::Update()
{
    ++m_Frames;
    constexpr std::int32_t kAnchors = 8;
    for (std::int32_t i = 0; i < kAnchors; ++i)
    {
        // The first call grows the list from 0 to 8 null slots; each null fails the Alive test
        // next and gets a fresh object, just as an anchor destroyed by a monkey does.
        if (i >= m_Anchors.Count())
            m_Anchors.Add(nullptr);
        if (!Alive(m_Anchors.GetAt(i)))
            m_Anchors.SetAt(i, OrvexEngine::GameObject::New(Text("Anchor"))->get_transform());
        // Undoes any switching off by a monkey, which would otherwise leave everything below the
        // anchor inactive.
        m_Anchors.GetAt(i)->get_gameObject()->SetActive(true);
    }

    // Up to the population again, the new ones in random trees: under an anchor or a live monkey.
    auto live = OrvexEngine::Object::FindObjectsOfType<ChaosMonkey>();
    // With 200 wanted and 180 found, 20 are made; with 230 found the result is -30 and the loop
    // does not run.
    const std::int32_t missing = s_Settings.population - live.Length();
    for (std::int32_t i = 0; i < missing; ++i)
    {
        OrvexEngine::Transform* parent = RandomAnchor();
        if (live.Length() > 0 && Chance(700))
        {
            ChaosMonkey* monkey = live.GetAt(RandomBelow(live.Length()));
            // The array was taken before the loop, and monkeys made since may have destroyed some
            // of its entries.
            if (Alive(monkey))
            {
                OrvexEngine::Transform* candidate = monkey->get_transform();
                std::int32_t depth = 0;
                // Counts the candidate itself, so a root has depth 1. The climb stops at 25, which
                // is enough to reject the candidate; one at depth 24 is still accepted.
                for (OrvexEngine::Transform* up = candidate; up != nullptr && depth <= kMaxSpawnDepth;
                     up = up->get_parent())
                    ++depth;
                if (depth <= kMaxSpawnDepth)
                    parent = candidate;
            }
        }
        // Inside the loop, so that a spawn destroyed halfway costs only that one monkey and the
        // refill goes on.
        try
        {
            // The new parent's monkeys hear of their new child and may destroy it at once.
            OrvexEngine::GameObject* spawned = OrvexEngine::GameObject::New(Text("Monkey"));
            spawned->get_transform()->SetParent(parent, false);
            ChaosMonkey* monkey = spawned->AddComponent<ChaosMonkey>();
            // The monkey may already be destroyed by the time AddComponent returns. Serials come
            // from the counter that AddMonkeys also raises, so they can have gaps.
            if (Alive(monkey))
                monkey->m_Serial = std::int32_t(++s_Counters.spawned);
        }
        catch (const Kestro::ScriptException& exception)
        {
            if (!exception.Is<Kestro::NullReferenceException>())
                throw;
            ++s_Counters.deadWrappers;
        }
    }
}
} // namespace Chaos

#define CHAOS_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "ScriptChaos.dll", "Chaos", name)

// The method strings must match those passed to StartCoroutine, Invoke and the message calls, such
// as "Wake", "Tick" and "RoutineWith"; rename both together. Act, NewRoutine and Abort are called
// directly from C++ and are not registered.
CHAOS_CLASS(Chaos::ChaosMonkey, OrvexEngine::MonoBehaviour, "ChaosMonkey")
{
    using Chaos::ChaosMonkey;
    c.Field("m_LastHandle", &ChaosMonkey::m_LastHandle, Kestro::kFieldPrivate);
    c.Field("m_LastRoutine", &ChaosMonkey::m_LastRoutine, Kestro::kFieldPrivate);
    c.Field("m_Serial", &ChaosMonkey::m_Serial, Kestro::kFieldPrivate);
    c.Method<&ChaosMonkey::Awake>("Awake");
    c.Method<&ChaosMonkey::OnEnable>("OnEnable");
    c.Method<&ChaosMonkey::Start>("Start");
    c.Method<&ChaosMonkey::Update>("Update");
    c.Method<&ChaosMonkey::LateUpdate>("LateUpdate");
    c.Method<&ChaosMonkey::FixedUpdate>("FixedUpdate");
    c.Method<&ChaosMonkey::OnDisable>("OnDisable");
    c.Method<&ChaosMonkey::OnDestroy>("OnDestroy");
    c.Method<&ChaosMonkey::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged");
    c.Method<&ChaosMonkey::OnTransformParentChanged>("OnTransformParentChanged");
    c.Method<&ChaosMonkey::OnTransformChildrenChanged>("OnTransformChildrenChanged");
    c.Method<&ChaosMonkey::OnApplicationQuit>("OnApplicationQuit");
    c.Method<&ChaosMonkey::Poke>("Poke");
    c.Method<&ChaosMonkey::Nudge>("Nudge");
    c.Method<&ChaosMonkey::Tick>("Tick");
    c.Method<&ChaosMonkey::Wake>("Wake");
    c.Method<&ChaosMonkey::Routine>("Routine");
    c.Method<&ChaosMonkey::RoutineWith>("RoutineWith");
}

CHAOS_CLASS(Chaos::ChaosRoutine, Kestro::Object, "ChaosRoutine")
{
    using Chaos::ChaosRoutine;
    // This is what backs the reinterpret_casts to IEnumerator above.
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Owner", &ChaosRoutine::m_Owner, Kestro::kFieldPrivate);
    c.Field("m_Current", &ChaosRoutine::m_Current, Kestro::kFieldPrivate);
    c.Field("m_Steps", &ChaosRoutine::m_Steps, Kestro::kFieldPrivate);
    c.Method<&ChaosRoutine::MoveNext>("MoveNext");
    c.Method<&ChaosRoutine::get_Current>("get_Current");
    c.Method<&ChaosRoutine::Reset>("Reset");
}

// RandomAnchor is left out because it is called from C++ directly.
CHAOS_CLASS(Chaos::ChaosDirector, OrvexEngine::MonoBehaviour, "ChaosDirector")
{
    using Chaos::ChaosDirector;
    c.Field("m_Anchors", &ChaosDirector::m_Anchors, Kestro::kFieldPrivate);
    c.Field("m_Frames", &ChaosDirector::m_Frames, Kestro::kFieldPrivate);
    c.StaticField("s_Current", &ChaosDirector::s_Current, Kestro::kFieldPrivate);
    c.Method<&ChaosDirector::Awake>("Awake");
    c.Method<&ChaosDirector::Update>("Update");
}
