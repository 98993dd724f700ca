#pragma once
// Declaration and registration boilerplate of engine classes.
//
// In the class (public section follows):
//   class Camera : public Behaviour
//   {
//       ORVEX_DECLARE_OBJECT_CLASS(Camera, Behaviour)
//       explicit Camera(MemoryLabel label);
//       ...
//   };
// In its .cpp, at global scope, with the init, post-init and cleanup callbacks (or nullptr):
//   ORVEX_IMPLEMENT_CLASS(Camera, Camera, &Camera::InitializeClass, nullptr, &Camera::CleanupClass)
//   ORVEX_IMPLEMENT_ABSTRACT_CLASS(Renderer, Renderer, ...)
// This defines the class's factory (Create), its RegisterClass (which registers the base class
// first when it is not registered yet) and the static registration function RegisterClass_<Name>
// that the class registration list calls at start-up (see ClassRegistration.h).

#include "Runtime/Core/Kernel/Memory/Memory.h"

// The identity part of the declaration, for classes whose ID is not in the engine class list
// (test classes); engine classes use ORVEX_DECLARE_OBJECT_CLASS.
#define ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(ClassName, BaseClass, ID) \
public:                                                              \
    typedef BaseClass Super;                                         \
    static constexpr int kClassID = ID;                              \
    static const char* GetClassStringStatic()                        \
    {                                                                \
        return #ClassName;                                           \
    }                                                                \
    int QueryClassID() const override                                \
    {                                                                \
        return kClassID;                                             \
    }

#define ORVEX_DECLARE_OBJECT_CLASS(ClassName, BaseClass)                         \
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(ClassName, BaseClass, ClassID(ClassName)) \
    static void RegisterClass();                                                 \
    static Object* Create(MemoryLabel label, ObjectCreationMode mode);

#define ORVEX_IMPLEMENT_CLASS_REGISTRATION(ClassName, QualifiedClass, IsAbstract, Init, PostInit, Cleanup)   \
    void QualifiedClass::RegisterClass()                                                                     \
    {                                                                                                        \
        if (FindClassTypeRecord(Super::kClassID) == nullptr)                                                 \
            Super::RegisterClass();                                                                          \
        RegisterClassType(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(QualifiedClass)),    \
                          &QualifiedClass::Create, IsAbstract);                                              \
    }                                                                                                        \
    void RegisterClass_##ClassName();                                                                        \
    void RegisterClass_##ClassName()                                                                         \
    {                                                                                                        \
        RegisterClassCallbacks(ClassID(ClassName), &QualifiedClass::RegisterClass, Init, PostInit, Cleanup); \
    }

#define ORVEX_IMPLEMENT_CLASS(ClassName, QualifiedClass, Init, PostInit, Cleanup) \
    Object* QualifiedClass::Create(MemoryLabel label, ObjectCreationMode)         \
    {                                                                             \
        return ORVEX_NEW(QualifiedClass, label)(label);                           \
    }                                                                             \
    ORVEX_IMPLEMENT_CLASS_REGISTRATION(ClassName, QualifiedClass, false, Init, PostInit, Cleanup)

// Abstract classes are registered with a factory that returns null.
#define ORVEX_IMPLEMENT_ABSTRACT_CLASS(ClassName, QualifiedClass, Init, PostInit, Cleanup) \
    Object* QualifiedClass::Create(MemoryLabel, ObjectCreationMode)                        \
    {                                                                                      \
        return nullptr;                                                                    \
    }                                                                                      \
    ORVEX_IMPLEMENT_CLASS_REGISTRATION(ClassName, QualifiedClass, true, Init, PostInit, Cleanup)
