#include "Runtime/Mono/ScriptingAPI.h"

#include "Platform/Kestro/AppDomain.h"
#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Field.h"
#include "Platform/Kestro/GCHandle.h"
#include "Platform/Kestro/GarbageCollector.h"
#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/Invoke.h"
#include "Platform/Kestro/Liveness.h"
#include "Platform/Kestro/Method.h"
#include "Platform/Kestro/Runtime.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Thread.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"

#include <span>

namespace scripting_api_detail
{
// Runs a runtime operation that may raise and answers its result, or null when it raised: these
// calls come from engine code, which a script exception must never unwind.
template<typename Function>
auto ResultOrNull(Function&& function) -> decltype(function())
{
    decltype(function()) result = nullptr;
    Kestro::CatchExceptions([&] { result = function(); });
    return result;
}
} // namespace scripting_api_detail

SInt32 ScriptingArrayLength(ScriptingArrayPtr array)
{
    return array != nullptr ? array->GetLength() : 0;
}

SInt32 ScriptingArrayLengthNoNullCheck(ScriptingArrayPtr array)
{
    return array->GetLength();
}

void* ScriptingArrayElementAddress(ScriptingArrayPtr array, SInt32 index, SInt32 elementSize)
{
    return array->GetElementAddress(index, elementSize);
}

ScriptingObjectPtr* ScriptingArraySetElement(ScriptingArrayPtr array, SInt32 index, ScriptingObjectPtr value)
{
    if (!Kestro::CheckThreadAttached("ScriptingArraySetElement"))
        return nullptr;
    ScriptingObjectPtr* element = ScriptingArrayElementAddress<ScriptingObjectPtr>(array, index);
    *element = value;
    return element;
}

ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, SInt32 length)
{
    return scripting_api_detail::ResultOrNull([&] { return Kestro::Array::New(elementClass, length); });
}

ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank)
{
    return elementClass->GetArrayClass(rank);
}

SInt32 ScriptingClassGetValueSize(ScriptingClassPtr klass)
{
    return klass->GetValueSize();
}

SInt32 ScriptingArrayClassElementSize(ScriptingClassPtr arrayClass)
{
    return arrayClass->GetElementClass()->GetValueSize();
}

ScriptingStringPtr ScriptingStringNew(const char* text)
{
    return scripting_api_detail::ResultOrNull([&] { return Kestro::String::New(text); });
}

ScriptingStringPtr ScriptingStringNewLen(const char* text, SInt32 byteCount)
{
    return scripting_api_detail::ResultOrNull(
        [&] { return Kestro::String::New(std::string_view(text, size_t(byteCount))); });
}

std::string ScriptingStringToUTF8(ScriptingStringPtr string)
{
    return string != nullptr ? string->ToUTF8() : std::string();
}

const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return klass->GetName().c_str();
}

const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return klass->GetNamespace().c_str();
}

ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return klass->GetParent();
}

ScriptingClassPtr ScriptingClassGetDeclaringClass(ScriptingClassPtr klass)
{
    return klass->GetDeclaringClass();
}

ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return klass->GetImage();
}

const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    return klass->GetImage()->GetName().c_str();
}

SInt32 ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return SInt32(klass->GetInstanceSize());
}

UInt32 ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return klass->GetFlags();
}

bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return klass->IsValueType();
}

bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return klass->IsEnum();
}

bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return klass->IsAbstract();
}

bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return klass->IsInterface();
}

bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    return klass->IsGeneric();
}

bool ScriptingClassIsGenericInstance(ScriptingClassPtr klass)
{
    return klass->IsGenericInstance();
}

ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass)
{
    Kestro::Class* baseClass = klass->GetEnumBaseClass();
    return baseClass != nullptr ? baseClass->GetType() : nullptr;
}

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass->IsSubclassOf(base);
}

bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr candidate)
{
    return klass->HasParent(candidate);
}

bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return klass->HasAttribute(attributeClass);
}

bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return method->HasAttribute(attributeClass);
}

bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return field->HasAttribute(attributeClass);
}

ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* namespaceName, const char* name)
{
    return image->FindClass(namespaceName, name);
}

ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType)
{
    return Kestro::Class::FromSystemType(systemType);
}

ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass)
{
    return klass != nullptr ? klass->GetSystemType() : nullptr;
}

ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    return klass->GetType();
}

ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return type->GetClass();
}

ScriptingClassPtr ScriptingClassOrElementClassFromType(ScriptingTypePtr type)
{
    Kestro::Class* klass = type->GetClass();
    return klass->IsArray() ? klass->GetElementClass() : klass;
}

int ScriptingTypeGetTypeCode(ScriptingTypePtr type)
{
    return type->GetTypeCode();
}

std::string ScriptingTypeGetName(ScriptingTypePtr type)
{
    std::string name = type->GetClass()->GetFullName();
    if (type->IsByRef())
        name += '&';
    return name;
}

void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& methods)
{
    const std::vector<Kestro::Method*>& own = klass->GetMethods();
    methods.insert(methods.end(), own.begin(), own.end());
}

void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& fields)
{
    const std::vector<Kestro::Field*>& own = klass->GetFields();
    fields.insert(fields.end(), own.begin(), own.end());
}

ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name)
{
    return klass->GetField(name);
}

ScriptingImagePtr ScriptingGetCoreLibraryImage()
{
    return Kestro::GetCoreLibrary();
}

ScriptingDomainPtr ScriptingGetRootDomain()
{
    return Kestro::GetRootDomain();
}

const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return method->GetName().c_str();
}

int ScriptingMethodGetParamCount(ScriptingMethodPtr method)
{
    return method->GetParamCount();
}

ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int index)
{
    return method->GetParamType(index);
}

ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    return method->GetReturnType();
}

ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method)
{
    return method->GetClass();
}

bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return method->IsInstance();
}

bool ScriptingMethodIsGeneric(ScriptingMethodPtr method)
{
    return method->IsGeneric();
}

bool ScriptingMethodIsInflated(ScriptingMethodPtr method)
{
    return method->IsInflated();
}

ScriptingMethodPtr FindMethodInClass(ScriptingClassPtr klass, const char* name, int parameterCount, int filter)
{
    return klass->FindMethod(name, parameterCount, filter);
}

ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return object->GetClass()->GetVirtualMethod(method);
}

ScriptingMethodPtr ScriptingClassGetVirtualMethod(ScriptingClassPtr klass, ScriptingMethodPtr method)
{
    return klass->GetVirtualMethod(method);
}

const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return field->GetName().c_str();
}

UInt32 ScriptingFieldGetAttributes(ScriptingFieldPtr field)
{
    return field->GetFlags();
}

ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return field->GetParent();
}

SInt32 ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return field->GetOffset();
}

ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return field->GetType();
}

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    return scripting_api_detail::ResultOrNull([&] { return Kestro::Object::New(klass); });
}

void ScriptingObjectInvokeDefaultConstructor(ScriptingObjectPtr object)
{
    Kestro::RunDefaultConstructor(object, nullptr);
}

void ScriptingObjectConstruct(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    Kestro::RunDefaultConstructor(object, exception);
}

ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return object->GetClass();
}

ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, const void* value)
{
    return scripting_api_detail::ResultOrNull([&] { return Kestro::Box(klass, value); });
}

void* ScriptingValueUnbox(ScriptingObjectPtr object)
{
    return Kestro::Unbox(object);
}

Object* ScriptingObjectGetCachedPtr(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? static_cast<Object*>(static_cast<ScriptingWrapper*>(wrapper)->m_NativeObject.m_Value)
                              : nullptr;
}

void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object)
{
    if (!Kestro::CheckThreadAttached("ScriptingObjectSetCachedPtr"))
        return;
    static_cast<ScriptingWrapper*>(wrapper)->m_NativeObject.m_Value = object;
}

SInt32 ScriptingObjectGetInstanceID(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? static_cast<ScriptingWrapper*>(wrapper)->m_InstanceID : 0;
}

void ScriptingObjectSetInstanceID(ScriptingObjectPtr wrapper, SInt32 instanceID)
{
    if (!Kestro::CheckThreadAttached("ScriptingObjectSetInstanceID"))
        return;
    static_cast<ScriptingWrapper*>(wrapper)->m_InstanceID = instanceID;
}

ScriptingObjectPtr NewScriptingWrapperForClassID(int classID)
{
    ScriptingManager* manager = PeekScriptingManager();
    if (manager == nullptr)
        return nullptr;
    ScriptingClassPtr klass = manager->GetClassForClassID(classID);
    while (klass == nullptr)
    {
        classID = GetBaseClassID(classID);
        if (classID == 0)
            return nullptr;
        klass = manager->GetClassForClassID(classID);
    }
    return ScriptingObjectNew(klass);
}

ScriptingObjectPtr ScriptingInvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr target, void* const* arguments,
                                         ScriptingExceptionPtr* exception)
{
    return Kestro::Invoke(method, target, arguments, exception);
}

bool ScriptingInvokeMethodForValue(ScriptingMethodPtr method, ScriptingObjectPtr target, void* const* arguments,
                                   void* result, ScriptingExceptionPtr* exception)
{
    return Kestro::InvokeForValue(method, target, arguments, result, exception);
}

int ScriptingUnhandledExceptionNotify(ScriptingExceptionPtr exception, bool isTerminating)
{
    return Kestro::NotifyUnhandledException(exception, isTerminating);
}

ScriptingObjectPtr ScriptingInvokeMethodConverted(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                                  void* const* arguments, int argumentCount,
                                                  ScriptingExceptionPtr* exception, bool convert)
{
    if (!convert)
        return Kestro::Invoke(method, target, arguments, exception);
    std::span<Kestro::Object* const> objects(reinterpret_cast<Kestro::Object* const*>(arguments),
                                             size_t(argumentCount));
    return Kestro::InvokeWithObjects(method, target, objects, exception);
}

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    return Kestro::GCHandleNew(object, Kestro::kGCHandleStrong);
}

ScriptingGCHandle ScriptingGCHandleWeakNew(ScriptingObjectPtr object)
{
    return Kestro::GCHandleNew(object, Kestro::kGCHandleWeak);
}

ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle)
{
    return Kestro::GCHandleGetTarget(handle);
}

void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    Kestro::GCHandleFree(handle);
}

void ScriptingGCCollect()
{
    Kestro::GCCollect();
}

int ScriptingGCCollectALittle()
{
    return 0;
}

ScriptingThreadPtr ScriptingThreadCurrent()
{
    return Kestro::ThreadCurrent();
}

ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain)
{
    return Kestro::ThreadAttach(domain);
}

void ScriptingThreadDetach(ScriptingThreadPtr thread)
{
    Kestro::ThreadDetach(thread);
}

ScriptingLivenessState ScriptingLivenessBegin(ScriptingClassPtr filter, int capacity, ScriptingLivenessReport report,
                                              void* userData, ScriptingLivenessWorldCallback stopWorld,
                                              ScriptingLivenessWorldCallback restartWorld)
{
    return Kestro::LivenessBegin(filter, capacity, report, userData, stopWorld, restartWorld);
}

void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState state)
{
    Kestro::LivenessFromRoot(root, state);
}

void ScriptingLivenessFromStatics(ScriptingLivenessState state)
{
    Kestro::LivenessFromStatics(state);
}

void ScriptingLivenessEnd(ScriptingLivenessState state)
{
    Kestro::LivenessEnd(state);
}
