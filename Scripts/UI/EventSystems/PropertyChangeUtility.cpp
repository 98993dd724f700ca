#include "Scripts/UI/EventSystems/PropertyChangeUtility.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Method.h"

namespace OrvexEngine
{
namespace UI
{
bool ReferenceEquals(Kestro::Object* current, Kestro::Object* value)
{
    if (current == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
    Kestro::Class* klass = current->GetClass();
    if (klass->IsSubclassOf(Kestro::ClassOf<OrvexEngine::Object*>()))
        return static_cast<OrvexEngine::Object*>(current)->Equals(value);
    if (klass->IsSubclassOf(Kestro::ClassOf<Kestro::String*>()))
        return value != nullptr && value->GetClass()->IsSubclassOf(klass) &&
               static_cast<Kestro::String*>(current)->GetView() == static_cast<Kestro::String*>(value)->GetView();
    const Kestro::Method* equals = klass->FindMethod("Equals", 1);
    if (equals == nullptr)
        return current == value;
    void* arguments[] = {value};
    bool equal = false;
    Kestro::Exception* exception = nullptr;
    Kestro::InvokeForValue(equals, current, arguments, &equal, &exception);
    if (exception != nullptr)
        Kestro::Raise(exception);
    return equal;
}
} // namespace UI
} // namespace OrvexEngine
