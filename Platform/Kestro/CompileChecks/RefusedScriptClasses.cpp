// Script code that keeps references where the collector does not look must not compile. CTest
// compiles this file once per case (REFUSED_CASE=n) and expects the registration's message; case 0
// is the same code written with the layer's containers and delegates, which compiles.

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Delegate.h"

#include <functional>
#include <string>
#include <vector>

struct Marker : Kestro::Object
{
    std::int32_t m_Id;
};
KESTRO_CLASS(Marker, Kestro::Object, "Checks.dll", "Checks", "Marker") {}

#if REFUSED_CASE == 0
// The example of the runtime's README, and a static array.
struct MarkerLayer : Kestro::Object
{
    Kestro::ListRef<Marker*> m_Markers;                   // not std::vector<Marker*>
    Kestro::DelegateRef<void(Marker*)> m_OnAdded;         // not std::function<void(Marker*)>
    Kestro::ListRef<Kestro::DelegateRef<void()>> m_Tasks; // a task queue of closures
    static Kestro::ArrayRef<Marker*> s_All;

    void Ctor()
    {
        m_Markers = Kestro::ListRef<Marker*>::New();
        m_Tasks = Kestro::ListRef<Kestro::DelegateRef<void()>>::New();
        m_OnAdded = Kestro::DelegateRef<void(Marker*)>::Bind<&MarkerLayer::Count>(this);
    }
    void AddLater(Marker* marker)
    {
        // The lambda's captures are copied into the delegate, in the scanned heap.
        m_Tasks.Add(Kestro::DelegateRef<void()>::New([this, marker] {
            m_Markers.Add(marker);
            m_OnAdded(marker);
        }));
    }
    void Count(Marker*) {}
};
Kestro::ArrayRef<Marker*> MarkerLayer::s_All;
KESTRO_CLASS(MarkerLayer, Kestro::Object, "Checks.dll", "Checks", "MarkerLayer")
{
    c.Field("m_Markers", &MarkerLayer::m_Markers);
    c.Field("m_OnAdded", &MarkerLayer::m_OnAdded);
    c.Field("m_Tasks", &MarkerLayer::m_Tasks);
    c.Constructor<&MarkerLayer::Ctor>();
    c.StaticField("s_All", &MarkerLayer::s_All);
}
#elif REFUSED_CASE == 1
struct Layer : Kestro::Object
{
    std::vector<Marker*> m_Markers; // its buffer is not scanned
};
KESTRO_CLASS(Layer, Kestro::Object, "Checks.dll", "Checks", "Layer") {}
#elif REFUSED_CASE == 2
struct Layer : Kestro::Object
{
    std::function<void()> m_OnChange; // nor is a std::function's closure
};
KESTRO_CLASS(Layer, Kestro::Object, "Checks.dll", "Checks", "Layer") {}
#elif REFUSED_CASE == 3
struct Layer : Kestro::Object
{
    std::string m_Name; // never destroyed: leaks with every object
};
KESTRO_CLASS(Layer, Kestro::Object, "Checks.dll", "Checks", "Layer") {}
#elif REFUSED_CASE == 4
struct Layer : Kestro::Object
{
    static std::vector<Marker*> s_All;
};
std::vector<Marker*> Layer::s_All;
KESTRO_CLASS(Layer, Kestro::Object, "Checks.dll", "Checks", "Layer")
{
    c.StaticField("s_All", &Layer::s_All);
}
#elif REFUSED_CASE == 5
void Watch(Marker* marker, std::vector<Marker*> others)
{
    Kestro::DelegateRef<void()>::New([marker, others] { marker->m_Id = static_cast<std::int32_t>(others.size()); });
}
#elif REFUSED_CASE == 6
void Watch(Marker* marker, std::string name)
{
    Kestro::DelegateRef<void()>::New([marker, name] { marker->m_Id = static_cast<std::int32_t>(name.size()); });
}
#endif
