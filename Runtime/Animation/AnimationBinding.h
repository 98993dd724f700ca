#pragma once
// The legacy animation's curve binding: every distinct curve of an Animation component's clips is
// keyed by (path, class, attribute, script) and tied once to the value it drives: a transform
// channel, a float or bool field of a component, a material property of a renderer, a blend shape
// weight or a game object's active flag. The blend writes through the bound curves
// (BoundCurve::SetFloatValue for everything but the transform channels).

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstring>
#include <unordered_map>

class Object;
class TypeTree;

enum BoundCurveKind : UInt32
{
    kUnbound = 0,
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindTransformEuler = 4,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindBlendShape = 7,
    kBindGameObjectActive = 8,
    kBindCustom = 9,
    kBindMaterialPPtr = 10,
    kBindSpritePPtr = 11,
    kBindMaterialFloat = 12,
    kBindMaterialVectorComponent = 13,
    kBindMaterialScaleOffsetComponent = 14,
};

// One bound value of an Animation component (its index is its key's).
struct BoundCurve
{
    SInt32 instanceID = 0;
    // The address of the driven value; unused by material and blend-shape curves.
    void* target = nullptr;
    // The material index and the property of material curves (the kind word keeps only the low 24
    // bits of the property).
    int materialIndex = 0;
    int propertyID = 0;
    // Bits 0-3 the kind; bits 4-27 the blend shape index (kind 7) or the low 24 bits of the
    // property ID (kinds 12-14); bits 28-31 the component (kinds 13 and 14).
    UInt32 kindWord = 0;
    // Bit k: state k of the blend set has a curve for this entry.
    UInt32 stateMask = 0;
    Object* targetObject = nullptr;

    UInt32 GetKind() const { return kindWord & 0xF; }
    // Writes one blended value; false when nothing was written.
    bool SetFloatValue(float value) const;
};

// The key of a curve. The strings point into the clip's curve records.
struct CurveBindingKey
{
    const char* path = "";
    int classID = 0;
    const char* attribute = "";
    const Object* script = nullptr;
    int hash = 0;

    bool operator==(const CurveBindingKey& other) const
    {
        return hash == other.hash && classID == other.classID && script == other.script &&
               std::strcmp(path, other.path) == 0 && std::strcmp(attribute, other.attribute) == 0;
    }
};

// The symbol-table hash of path and attribute (bytes as signed chars); never below 2.
int ComputeCurveBindingHash(const char* path, const char* attribute);

struct CurveBindingKeyHasher
{
    size_t operator()(const CurveBindingKey& key) const { return size_t(UInt32(key.hash)); }
};

// Keys to bound-curve indices, in order of first appearance.
typedef std::unordered_map<CurveBindingKey, int, CurveBindingKeyHasher> CurveBindingKeySet;

// Resolves one attribute of one object: the kind and the target's address (material index and kind
// word for material curves). False when it cannot be bound.
bool ResolveCurveBinding(int classID, Object& object, const char* attribute, BoundCurve& bound);

// The process-wide type trees of native classes that the binding looks fields up in; created at
// runtime start-up and released at cleanup.
const TypeTree* GetCurveTypeTree(int classID, Object& object);
void ReleaseCurveTypeTrees();
