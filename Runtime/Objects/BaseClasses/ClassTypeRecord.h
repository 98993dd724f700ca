#pragma once
// The class registry's records and the operations of the process's registry (see ClassRegistry.h):
// what objects and code that tests classes need, without the registry's containers.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/Objects/BaseClasses/ClassIDs.h"

template<typename T>
class dynamic_array;
class Object;
enum ObjectCreationMode : int;

// Creates an object of the class under the label (null for abstract classes).
typedef Object* (*ObjectFactoryFunction)(MemoryLabel label, ObjectCreationMode mode);
typedef void (*ClassCallbackFunction)();

struct ClassTypeRecord
{
    const ClassTypeRecord* base;   // null for Object
    ObjectFactoryFunction factory; // null only for Object
    SInt32 classID;
    const char* name; // static text
    SInt32 size;      // instance size in bytes
    bool isAbstract;
};

struct ClassRegistrationEntry
{
    ClassCallbackFunction registerClass;
    ClassCallbackFunction initialize;
    ClassCallbackFunction postInitialize;
    ClassCallbackFunction cleanup;
};

// The process registry's operations.
void RegisterClassType(int classID, int baseClassID, const char* name, int size, ObjectFactoryFunction factory,
                       bool isAbstract);
void RegisterClassCallbacks(int classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                            ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup);
void CallClassRegisterCallbacks();
void CallClassInitCallbacks();
void CallClassPostInitCallbacks();
void CallClassCleanupCallbacks();

const ClassTypeRecord* FindClassTypeRecord(int classID);
// The class name, "" for an unregistered class.
const char* ClassIDToString(int classID);
// The class ID of exactly this name (case-sensitive), -1 when none.
int StringToClassID(const char* name);
int StringToClassID(const CoreString& name);
// The base class's ID, 0 for Object and for unregistered classes.
int GetBaseClassID(int classID);
bool IsDerivedFromClassID(int derivedClassID, int baseClassID);
void FindDerivedClasses(int baseClassID, dynamic_array<int>& result, bool onlyConcrete);
