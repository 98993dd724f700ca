#pragma once
// The curve records of an animation clip: rotation curves on quaternions, Euler, position and scale
// curves on vectors, float curves on any numeric property of a component, and object-reference
// curves that switch a reference at key times; with the clip's events and the bindings that tie
// the muscle clip's values to properties.
//
// Stored forms: a curve is its keys ("curve") first, then its path and the target's attribute,
// class and script; a generic binding is 24 bytes.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Core/Modules/IAnimationBinding.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"

// A reference to a script asset, held as an instance ID (the script class lives above this layer).
struct MonoScriptReference
{
    SInt32 instanceID = 0;

    static const char* GetTypeString() { return "PPtr<MonoScript>"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceID(instanceID, transfer);
    }
};

struct QuaternionCurve
{
    CoreString path;
    AnimationCurveQuat curve;

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// The Euler, position and scale curves.
struct Vector3Curve
{
    CoreString path;
    AnimationCurveVec3 curve;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

struct FloatCurve
{
    CoreString path;
    CoreString attribute;
    SInt32 classID = 0;
    MonoScriptReference script;
    AnimationCurve curve;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

struct PPtrKeyframe
{
    float time = 0.0F;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct PPtrCurve
{
    CoreString path;
    CoreString attribute;
    SInt32 classID = 0;
    MonoScriptReference script;
    dynamic_array<PPtrKeyframe> curve;

    static const char* GetTypeString() { return "PPtrCurve"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

// One curve-to-property binding of the muscle clip's values is a GenericBinding
// (Runtime/Core/Modules/IAnimationBinding.h): its stored form names the script as a reference.
template<>
struct SerializeTraits<GenericBinding> : SerializeTraitsBase
{
    static const char* GetTypeString() { return "GenericBinding"; }
    template<typename TransferFunction>
    static void Transfer(GenericBinding& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.path, "path");
        transfer.Transfer(data.attribute, "attribute");
        PPtr<Object> script = PPtr<Object>::FromInstanceID(data.script);
        transfer.Transfer(script, "script");
        data.script = script.GetInstanceID();
        transfer.Transfer(data.classID, "classID");
        transfer.Transfer(data.customType, "customType");
        transfer.Transfer(data.isPPtrCurve, "isPPtrCurve");
    }
};

struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemAnimation};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemAnimation};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
    }
};

template<>
struct SerializeTraits<QuaternionCurve> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 4 + 12 + 4; }
    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<typename TransferFunction>
    static void Transfer(QuaternionCurve& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template<>
struct SerializeTraits<Vector3Curve> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 4 + 12 + 4; }
    static const char* GetTypeString() { return "Vector3Curve"; }
    template<typename TransferFunction>
    static void Transfer(Vector3Curve& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
