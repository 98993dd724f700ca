#pragma once
// Script classes written as the map application's scripts are: markers in managed lists, layers
// that notify through delegates, a task queue of closures that worker threads fill, and an
// enumerator the engine steps. They follow the layer's rules: script references only in script
// references, ArrayRef, ListRef and DelegateRef members, nothing in C++ containers.

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/String.h"

namespace MapScripts
{
constexpr const char kImage[] = "MapScripts.dll";

struct Vector2
{
    float x;
    float y;
};

struct Marker : Kestro::Object
{
    Kestro::String* m_Title;
    Vector2 m_Position;
    Kestro::ListRef<Kestro::String*> m_Tags;
    std::int32_t m_Visits;

    static Marker* Create(const std::string& title, Vector2 position);
    void Visit() { ++m_Visits; }
};

struct MarkerLayer : Kestro::Object
{
    Kestro::String* m_Name;
    Kestro::ListRef<Marker*> m_Markers;
    // Runs for every marker added.
    Kestro::DelegateRef<void(Marker*)> m_OnAdded;
    std::int32_t m_Added;

    static MarkerLayer* Create(const std::string& name);
    void Add(Marker* marker);
    Marker* Find(const std::string& title) const;
    // Removes the markers visited fewer times than the minimum; answers how many went.
    std::int32_t RemoveLessVisitedThan(std::int32_t minimum);
    void CountAdded(Marker*) { ++m_Added; }
};

// A route: a large block of points that loops walk through element pointers.
struct Route : Kestro::Object
{
    Kestro::ArrayRef<Vector2> m_Points;

    static Route* Create(std::int32_t pointCount);
    double Length() const;
};

// Closures posted by any attached thread, run by the main thread. The lock is native state outside
// the object (a script object holds no C++ members with destructors).
struct TaskQueue : Kestro::Object
{
    Kestro::ListRef<Kestro::DelegateRef<void()>> m_Pending;
    std::int32_t m_Ran;

    static TaskQueue* Create();
    void Post(Kestro::DelegateRef<void()> task);
    // Runs every task posted so far, tasks they post included; answers how many ran.
    std::int32_t Drain();
};

// An enumerator over a layer's markers, as a coroutine steps it: MoveNext through the interface.
struct MarkerWalk : Kestro::Object
{
    MarkerLayer* m_Layer;
    std::int32_t m_Index;
    Marker* m_Current;

    bool MoveNext();
    Kestro::Object* GetCurrent() { return m_Current; }
    void Reset() { m_Index = 0; }
};
} // namespace MapScripts
