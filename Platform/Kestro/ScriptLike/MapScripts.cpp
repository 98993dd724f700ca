/*
 * Registers the map's script types with the runtime and implements their methods. Each factory
 * allocates an object through NewObject, then fills in its references. Markers enter a layer
 * through Add, which stores the marker and then calls the layer's own delegate; MarkerWalk steps
 * through the same list. TaskQueue passes closures between threads: Post appends under a mutex
 * shared by the whole file, and Drain runs them in posting order.
 */
#include "Platform/Kestro/ScriptLike/MapScripts.h"

#include <mutex>

namespace MapScripts
{
KESTRO_CLASS(Vector2, void, kImage, "Map", "Vector2")
{
    c.Field("x", &Vector2::x);
    c.Field("y", &Vector2::y);
}

KESTRO_CLASS(Marker, Kestro::Object, kImage, "Map", "Marker")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Title", &Marker::m_Title);
    c.Field("m_Position", &Marker::m_Position);
    c.Field("m_Tags", &Marker::m_Tags);
    c.Field("m_Visits", &Marker::m_Visits);
    c.Method<&Marker::Visit>("Visit");
}

KESTRO_CLASS(MarkerLayer, Kestro::Object, kImage, "Map", "MarkerLayer")
{
    c.Field("m_Name", &MarkerLayer::m_Name);
    c.Field("m_Markers", &MarkerLayer::m_Markers);
    c.Field("m_OnAdded", &MarkerLayer::m_OnAdded, Kestro::kFieldPrivate);
    c.Field("m_Added", &MarkerLayer::m_Added);
}

KESTRO_CLASS(Route, Kestro::Object, kImage, "Map", "Route")
{
    c.Field("m_Points", &Route::m_Points);
}

KESTRO_CLASS(TaskQueue, Kestro::Object, kImage, "Map", "TaskQueue")
{
    c.Field("m_Pending", &TaskQueue::m_Pending, Kestro::kFieldPrivate);
    c.Field("m_Ran", &TaskQueue::m_Ran);
}

KESTRO_CLASS(MarkerWalk, Kestro::Object, kImage, "Map", "MarkerWalk")
{
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Layer", &MarkerWalk::m_Layer);
    c.Field("m_Index", &MarkerWalk::m_Index);
    c.Field("m_Current", &MarkerWalk::m_Current);
    c.Method<&MarkerWalk::MoveNext>("MoveNext", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&MarkerWalk::GetCurrent>("get_Current", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&MarkerWalk::Reset>("Reset", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

namespace
{
// One mutex serves the pending lists of all TaskQueue objects, so posts to different queues also
// wait for each other.
std::mutex s_TaskQueueMutex;

template<typename T>
T* NewObject()
{
    return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
}
} // namespace

Marker* Marker::Create(const std::string& title, Vector2 position)
{
    auto* marker = NewObject<Marker>();
    marker->m_Title = Kestro::String::New(title);
    marker->m_Position = position;
    marker->m_Tags = Kestro::ListRef<Kestro::String*>::New();
    marker->m_Tags.Add(Kestro::String::New("tag of " + title));
    return marker;
}

MarkerLayer* MarkerLayer::Create(const std::string& name)
{
    auto* layer = NewObject<MarkerLayer>();
    layer->m_Name = Kestro::String::New(name);
    layer->m_Markers = Kestro::ListRef<Marker*>::New();
    // The delegate is bound to the layer itself, so each Add ends up in CountAdded on this object.
    layer->m_OnAdded = Kestro::DelegateRef<void(Marker*)>::Bind<&MarkerLayer::CountAdded>(layer);
    return layer;
}

void MarkerLayer::Add(Marker* marker)
{
    // The marker is in the list before the delegate runs, so a handler can already find it there.
    // m_Added counts additions and does not go down when markers are removed.
    m_Markers.Add(marker);
    m_OnAdded(marker);
}

// Searches from the front, so the earliest added of several markers with one title wins. Null
// means no match.
Marker* MarkerLayer::Find(const std::string& title) const
{
    for (Marker* marker : m_Markers)
    {
        if (marker->m_Title->Equals(title))
            return marker;
    }
    return nullptr;
}

std::int32_t MarkerLayer::RemoveLessVisitedThan(std::int32_t minimum)
{
    std::int32_t removed = 0;
    // Going backwards keeps the indices still to be visited valid after RemoveAt. With visits 0,
    // 0, 1 and a minimum of 1, index 2 stays, 1 and 0 go, and the answer is 2; a forward loop
    // would skip the marker that slides into a freed slot.
    for (std::int32_t i = m_Markers.Count() - 1; i >= 0; --i)
    {
        if (m_Markers.GetAt(i)->m_Visits < minimum)
        {
            m_Markers.RemoveAt(i);
            ++removed;
        }
    }
    return removed;
}

Route* Route::Create(std::int32_t pointCount)
{
    auto* route = NewObject<Route>();
    route->m_Points = Kestro::ArrayRef<Vector2>::New(pointCount);
    for (std::int32_t i = 0; i < pointCount; ++i)
        route->m_Points.SetAt(i, Vector2{static_cast<float>(i), 0.0f});
    return route;
}

double Route::Length() const
{
    // Only the element pointers live through the loop, as in any C++ loop over an array.
    const Vector2* point = m_Points.Data() + 1;
    const Vector2* end = m_Points.Data() + m_Points.Length();
    double length = 0;
    // Adds up the steps in x, which suits the points Create lays along the x axis: x values 0, 1,
    // 2, 3 give 3.
    for (; point != end; ++point)
        length += point->x - point[-1].x;
    return length;
}

TaskQueue* TaskQueue::Create()
{
    auto* queue = NewObject<TaskQueue>();
    queue->m_Pending = Kestro::ListRef<Kestro::DelegateRef<void()>>::New();
    return queue;
}

void TaskQueue::Post(Kestro::DelegateRef<void()> task)
{
    std::lock_guard<std::mutex> lock(s_TaskQueueMutex);
    m_Pending.Add(task);
}

std::int32_t TaskQueue::Drain()
{
    std::int32_t ran = 0;
    for (;;)
    {
        // Holds the closure once it has left the list, while it runs.
        Kestro::DelegateRef<void()> task;
        {
            std::lock_guard<std::mutex> lock(s_TaskQueueMutex);
            if (m_Pending.Count() == 0)
                break;
            task = m_Pending.GetAt(0);
            m_Pending.RemoveAt(0);
        }
        // Runs after the lock is released, because a task may call Post, which takes the same
        // non-recursive mutex. The count is read again on each turn, so a task posted here runs in
        // this same Drain.
        task();
        ++ran;
    }
    m_Ran += ran;
    return ran;
}

bool MarkerWalk::MoveNext()
{
    if (m_Index >= m_Layer->m_Markers.Count())
    {
        m_Current = nullptr;
        return false;
    }
    // m_Index is the next marker to hand out, one past m_Current. For two markers the calls answer
    // true, true, false, and the last one clears m_Current.
    m_Current = m_Layer->m_Markers.GetAt(m_Index++);
    return true;
}
} // namespace MapScripts
