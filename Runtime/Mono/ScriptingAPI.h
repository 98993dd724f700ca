#pragma once
// The access layer: every engine reach into the script runtime goes through these functions, each
// one runtime operation or one fixed field of a runtime object. They run on threads attached to
// the runtime (the main thread and the loading thread): on any other thread the calls that
// allocate, invoke, read GC handles or write into script objects are refused with a logged error
// (they then answer null or 0, or write nothing). "Null-safe" functions answer 0, null or an
// empty string for a null first argument; the others require a valid handle.
//
// Engine code never sees a script exception as a C++ exception: functions that may fail inside
// the runtime (allocations, constructors, invocations) answer null or hand the exception back
// through an out parameter. Only the raising functions of ScriptingExceptions.h leave by
// exception, and only bindings called from script code use them.

#include "Runtime/Mono/ScriptingHandles.h"

#include <string>
#include <vector>

class Object;

// Arrays.
// Element count; 0 for null. The second form serves callers that tested for null already.
SInt32 ScriptingArrayLength(ScriptingArrayPtr array);
SInt32 ScriptingArrayLengthNoNullCheck(ScriptingArrayPtr array);
// The address of an element, without a bounds check; the typed forms use sizeof(T), the reading
// form returns the element's value.
void* ScriptingArrayElementAddress(ScriptingArrayPtr array, SInt32 index, SInt32 elementSize);
template<typename T>
T* ScriptingArrayElementAddress(ScriptingArrayPtr array, SInt32 index)
{
    return static_cast<T*>(ScriptingArrayElementAddress(array, index, SInt32(sizeof(T))));
}
template<typename T>
T ScriptingArrayGetElement(ScriptingArrayPtr array, SInt32 index)
{
    return *ScriptingArrayElementAddress<T>(array, index);
}
// Stores an object reference at the element; returns the element's address (null when refused).
ScriptingObjectPtr* ScriptingArraySetElement(ScriptingArrayPtr array, SInt32 index, ScriptingObjectPtr value);
// A new one-dimensional array; null when the runtime refuses (negative length, no memory).
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, SInt32 length);
// The array class of the element class (rank 1 only; null otherwise).
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank);
// Bytes of one value of the class: the primitive's size, the pointer size for references, the data
// size for value types, the underlying size for enums; -1 for types without a value size.
SInt32 ScriptingClassGetValueSize(ScriptingClassPtr klass);
// The element size of an array class.
SInt32 ScriptingArrayClassElementSize(ScriptingClassPtr arrayClass);

// Strings.
// New strings from UTF-8 text; null when the runtime has no memory.
ScriptingStringPtr ScriptingStringNew(const char* text);
ScriptingStringPtr ScriptingStringNewLen(const char* text, SInt32 byteCount);
// The string in UTF-8; "" for null.
std::string ScriptingStringToUTF8(ScriptingStringPtr string);

// Classes and types.
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
// Null for the root class.
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
// The enclosing class of a nested class; null otherwise.
ScriptingClassPtr ScriptingClassGetDeclaringClass(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
// The file name of the image holding the class.
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
// Bytes of one object, the header included.
SInt32 ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
// The class attribute word (0x2000 serializable, 0x80 abstract, 0x20 interface, ...).
UInt32 ScriptingClassGetFlags(ScriptingClassPtr klass);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsGenericInstance(ScriptingClassPtr klass);
// The underlying type of an enum; null for other classes.
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass);
// True when the class derives from the base or implements it.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
// True when the candidate is the class itself or one of its base classes (interfaces not counted).
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr candidate);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
// The class of that namespace and name in the image; null when absent.
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* namespaceName, const char* name);
// The class a System.Type object stands for; null-safe.
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType);
// The class's System.Type object; null-safe.
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
// The class of the type, or the element class for an array type.
ScriptingClassPtr ScriptingClassOrElementClassFromType(ScriptingTypePtr type);
// The type's element-type code (ECMA-335: 2 boolean, 8 int32, 14 string, 18 class, ...).
int ScriptingTypeGetTypeCode(ScriptingTypePtr type);
// The type's full name ("System.Int32", "Game.Marker[]", "OrvexEngine.Vector3&").
std::string ScriptingTypeGetName(ScriptingTypePtr type);
// Append the class's own methods or fields (not its bases'), in declaration order.
void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& methods);
void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& fields);
// The field of that name in the class or its nearest base class; null when none.
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name);
ScriptingImagePtr ScriptingGetCoreLibraryImage();
ScriptingDomainPtr ScriptingGetRootDomain();

// Methods and fields.
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int index);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
// The declaring class.
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodIsGeneric(ScriptingMethodPtr method);
bool ScriptingMethodIsInflated(ScriptingMethodPtr method);

// Filters of FindMethodInClass.
enum ScriptingMethodFilter
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodThisClassOnly = 8,
};
// The first method of the class, in declaration order, with the name and the parameter count (any
// for -1) that is not an open generic definition and passes the filter; unless the filter holds
// kScriptingMethodThisClassOnly the search goes on in the base classes, nearest first. Null when
// none matches.
ScriptingMethodPtr FindMethodInClass(ScriptingClassPtr klass, const char* name, int parameterCount = -1,
                                     int filter = 0);
// The method's implementation for the object's class (its override).
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
// The same for objects of the class; null when an abstract method has no implementation there.
ScriptingMethodPtr ScriptingClassGetVirtualMethod(ScriptingClassPtr klass, ScriptingMethodPtr method);

const char* ScriptingFieldGetName(ScriptingFieldPtr field);
// The field attribute word (0x10 static, ...).
UInt32 ScriptingFieldGetAttributes(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
// Byte offset of an instance field from the object's address, the header counted; -1 for statics.
SInt32 ScriptingFieldGetOffset(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);

// Objects and wrappers.
// A new object without running a constructor; null when the runtime refuses (abstract class,
// interface, no memory).
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
// Runs the parameterless constructor (the nearest one of the class or its bases; none: nothing).
// The first form drops a raised exception, the second stores it (null when none).
void ScriptingObjectInvokeDefaultConstructor(ScriptingObjectPtr object);
void ScriptingObjectConstruct(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
// A boxed copy of the value of a value-type class; null when the runtime has no memory.
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, const void* value);
// The address of a boxed value's data.
void* ScriptingValueUnbox(ScriptingObjectPtr object);
// The null reference.
inline constexpr ScriptingObjectPtr ScriptingNullObject = nullptr;

// The engine fields of a wrapper (ScriptingWrapper.h). The cached pointer is null for a null
// wrapper and for one whose engine object is gone; reading it raises nothing (bindings test it and
// call RaiseNullExceptionForObject).
Object* ScriptingObjectGetCachedPtr(ScriptingObjectPtr wrapper);
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object);
// 0 for null.
SInt32 ScriptingObjectGetInstanceID(ScriptingObjectPtr wrapper);
void ScriptingObjectSetInstanceID(ScriptingObjectPtr wrapper, SInt32 instanceID);
// A new object (no constructor run) of the script class bound to the engine class ID in the
// scripting manager's table, trying the engine base classes in turn up to (not including) Object;
// null when none is bound.
ScriptingObjectPtr NewScriptingWrapperForClassID(int classID);

// Invocation. The arguments are one pointer per parameter: the object for a reference, the
// address of the value for a value type, the address of the variable for a by-reference
// parameter. A raised script exception is stored in *exception (null otherwise) and the result is
// then null; it never propagates.
ScriptingObjectPtr ScriptingInvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr target, void* const* arguments,
                                         ScriptingExceptionPtr* exception);
// As ScriptingInvokeMethod, with the result written to *result instead of boxed, so that no call
// allocates whatever the value: the value's bytes for a value-type result (ScriptingClassGetValueSize
// of the return class), the object for a reference. Nothing is written for void or after an
// exception; the answer is then false (after an exception) or true (void).
bool ScriptingInvokeMethodForValue(ScriptingMethodPtr method, ScriptingObjectPtr target, void* const* arguments,
                                   void* result, ScriptingExceptionPtr* exception);
// Hands the exception to the handlers of the runtime's unhandled-exception event (the current
// domain's UnhandledException), on the calling thread; isTerminating tells them whether the
// exception ends the thread. Answers how many handlers ran.
int ScriptingUnhandledExceptionNotify(ScriptingExceptionPtr exception, bool isTerminating);
// With convert set the arguments are script objects that the runtime converts to the parameter
// types (argumentCount of them); otherwise as ScriptingInvokeMethod.
ScriptingObjectPtr ScriptingInvokeMethodConverted(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                                  void* const* arguments, int argumentCount,
                                                  ScriptingExceptionPtr* exception, bool convert);

// GC handles and collections.
// A strong handle: it keeps the object alive until freed.
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object);
// A weak handle: its target becomes null once the object is collected.
ScriptingGCHandle ScriptingGCHandleWeakNew(ScriptingObjectPtr object);
// The handle's object; null when it is gone.
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle);
void ScriptingGCHandleFree(ScriptingGCHandle handle);
// A full collection.
void ScriptingGCCollect();
// An incremental step; the collector has none, so it does nothing and answers 0.
int ScriptingGCCollectALittle();

// Threads.
// The calling thread's runtime thread; null when it is not attached.
ScriptingThreadPtr ScriptingThreadCurrent();
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain);
void ScriptingThreadDetach(ScriptingThreadPtr thread);

// The reachability pass over the script heap (the unused-asset collector): every reachable object
// whose class is the filter or derives from it is reported, in batches of at most capacity, to
// report(objects, count, userData). The world callbacks run at the pass's begin and end.
typedef void (*ScriptingLivenessReport)(ScriptingObjectPtr* objects, int count, void* userData);
typedef void (*ScriptingLivenessWorldCallback)();
ScriptingLivenessState ScriptingLivenessBegin(ScriptingClassPtr filter, int capacity, ScriptingLivenessReport report,
                                              void* userData, ScriptingLivenessWorldCallback stopWorld,
                                              ScriptingLivenessWorldCallback restartWorld);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState state);
void ScriptingLivenessFromStatics(ScriptingLivenessState state);
void ScriptingLivenessEnd(ScriptingLivenessState state);
