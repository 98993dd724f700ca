/*
 * Connects script calls on transforms to the native Transform: position, rotation, scale,
 * parenting, child lookup and conversion between spaces. Self resolves the wrapper, CopyIn reads
 * the script's values and CopyOut writes results back through the pointer the script supplied. The
 * property setters call NotePictureChange before they touch the transform. LookAt is the one
 * function with real arithmetic of its own; the others mainly translate arguments and results. The
 * registration function at the end maps the managed names to these functions.
 */
#include "Scripts/Engine/Core/OrvexEngineTransformBindings.h"

#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedStringArg.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Scripts/Engine/Core/BindingValueCopies.h"

#include <cmath>

namespace orvex_engine_transform_bindings
{
// The functions below use the result without a null check, so they rely on GetNative to deal with
// a null or dead wrapper.
Transform* Self(ScriptingObjectPtr self)
{
    return ScriptingReference<Transform>::GetNative(self);
}

void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* value)
{
    CopyOut(Self(self)->GetPosition(), value);
}

void Transform_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value)
{
    // Called ahead of the write and without comparing values, so setting the same position again
    // is noted too.
    NotePictureChange("script setter");
    Self(self)->SetPosition(CopyIn(value));
}

void Transform_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* value)
{
    CopyOut(Self(self)->GetLocalPosition(), value);
}

void Transform_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    NotePictureChange("script setter");
    Self(self)->SetLocalPosition(CopyIn(value));
}

void Transform_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* value)
{
    CopyOut(Self(self)->GetRotation(), value);
}

void Transform_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    NotePictureChange("script setter");
    Self(self)->SetRotation(CopyIn(value));
}

void Transform_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* value)
{
    CopyOut(Self(self)->GetLocalRotation(), value);
}

void Transform_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    NotePictureChange("script setter");
    Self(self)->SetLocalRotationNormalized(CopyIn(value));
}

void Transform_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* value)
{
    CopyOut(Self(self)->GetLocalScale(), value);
}

void Transform_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value)
{
    NotePictureChange("script setter");
    Self(self)->SetLocalScale(CopyIn(value));
}

void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* value)
{
    // The native side fills a local matrix, and the script's memory is written in one copy once
    // that is complete.
    Matrix4x4f matrix;
    Self(self)->GetWorldToLocalMatrix(matrix);
    CopyOut(matrix, value);
}

ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self)
{
    // A root has no parent, so GetScriptingWrapper is also called with null here.
    return GetScriptingWrapper(Self(self)->GetParent());
}

// A null or dead parent makes the transform a root. Refusals (the parent in this transform's
// subtree, objects being destroyed or activated) leave it where it is and raise nothing.
void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Transform* transform = Self(self);
    // The cached pointer is used instead of GetNative so that a null or dead parent comes through
    // as null, which SetParent takes as a request to become a root. The cast is unchecked and
    // relies on the managed signature admitting transforms only.
    Transform* newParent = static_cast<Transform*>(ScriptingObjectGetCachedPtr(parent));
    // Take a root at x = 3 and a new parent at x = 10 with no rotation or scale. Keeping world
    // values leaves it at world x = 3 with local x = -7; keeping local values leaves local x = 3
    // and moves it to world x = 13.
    transform->SetParent(newParent, worldPositionStays ? Transform::kWorldValuesStay : Transform::kLocalValuesStay);
}

void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    NotePictureChange("script setter");
    // Assigning the parent property is SetParent with the world values kept, plus the note above.
    Transform_SetParent(self, parent, true);
}

void Transform_INTERNAL_CALL_RotateAroundInternal(ScriptingObjectPtr self, const Vector3f* axis, float angle)
{
    Self(self)->RotateAround(CopyIn(axis), angle);
}

// Aims the forward axis (0, 0, 1) from the transform's own position at the target, with worldUp
// settling the roll. A transform at (1, 0, 0) looking at (1, 0, 5) works with the direction (0, 0,
// 5). If no direction can be formed, the rotation stays as it was.
void Transform_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Transform* transform = Self(self);
    const Vector3f direction = CopyIn(worldPosition) - transform->GetPosition();
    Quaternionf rotation = Quaternionf::identity;
    // A false result means that direction and up vector gave no rotation, and the branch has to
    // supply one itself or give up.
    if (!LookRotationToQuaternion(direction, CopyIn(worldUp), rotation))
    {
        // A direction along the up vector: turn the forward axis onto it by the shortest arc.
        const float length = Magnitude(direction);
        // Written as a negated comparison so that a NaN length returns as well, since every
        // comparison with NaN is false. A target at the transform's own position has length 0 and
        // also ends here, before the division below.
        if (!(length > 1e-5F))
            return;
        Matrix3x3f turn;
        // Dividing by the length gives the unit vector the arc needs: a target 4 units straight
        // above has the direction (0, 4, 0), which becomes (0, 1, 0). The up vector plays no part
        // in this case.
        turn.SetFromToRotation(Vector3f(0.0F, 0.0F, 1.0F), direction / length);
        MatrixToQuaternion(turn, rotation);
        // Converting from a matrix leaves rounding errors in the quaternion's length, which are
        // removed before it is stored.
        rotation = Normalize(rotation);
    }
    // Both ways of finding the rotation end here, and it is set in world space, to match a
    // direction taken from world positions.
    transform->SetRotation(rotation);
}

void Transform_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* value)
{
    // The input is copied and transformed before the result is written, so the script may pass the
    // same variable for both.
    CopyOut(Self(self)->TransformPoint(CopyIn(position)), value);
}

void Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* value)
{
    // The reverse of TransformPoint, from world space to local space, with the same order of
    // reading before writing.
    CopyOut(Self(self)->InverseTransformPoint(CopyIn(position)), value);
}

std::int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    return Self(self)->GetChildCount();
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    Transform* transform = Self(self);
    // A root has no parent whose child list could be reordered, so the call leaves it alone.
    if (transform->GetParent() != nullptr)
        transform->SetSiblingIndex(0, true);
}

ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Transform* transform = Self(self);
    // The name is handed on as a path. The converted text lives until the end of the statement,
    // which covers the whole search.
    return GetScriptingWrapper(transform->FindChildByPath(ManagedStringArg(name).ToUTF8().c_str(), false));
}

bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform* transform = Self(self);
    // IsChildOf needs a reference, so unlike in SetParent a null parent has no meaning here and
    // the wrapper goes through GetNative.
    return transform->IsChildOf(*ScriptingReference<Transform>::GetNative(parent));
}

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, std::int32_t index)
{
    Transform* transform = Self(self);
    // With three children the indices 0 to 2 pass, while -1 and 3 raise. The line after the raise
    // relies on it not returning, because GetChild would otherwise run with the bad index.
    if (index < 0 || index >= transform->GetChildCount())
        RaiseOrvexException("Transform child out of bounds");
    return GetScriptingWrapper(&transform->GetChild(index));
}
} // namespace orvex_engine_transform_bindings

// The strings are the managed class and method names and have to match the script side letter for
// letter. A mismatch is not caught when this compiles, because the names are plain text.
void RegisterOrvexEngineTransformBindings()
{
    using namespace orvex_engine_transform_bindings;
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_get_position", &Transform_INTERNAL_get_position);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_set_position", &Transform_INTERNAL_set_position);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_get_localPosition", &Transform_INTERNAL_get_localPosition);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_set_localPosition", &Transform_INTERNAL_set_localPosition);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_get_rotation", &Transform_INTERNAL_get_rotation);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_set_rotation", &Transform_INTERNAL_set_rotation);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_get_localRotation", &Transform_INTERNAL_get_localRotation);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_set_localRotation", &Transform_INTERNAL_set_localRotation);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_get_localScale", &Transform_INTERNAL_get_localScale);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_set_localScale", &Transform_INTERNAL_set_localScale);
    RegisterInternalCall("OrvexEngine.Transform::get_parentInternal", &Transform_get_parentInternal);
    RegisterInternalCall("OrvexEngine.Transform::set_parentInternal", &Transform_set_parentInternal);
    // Registered next to set_parentInternal because the two differ in arguments: here the script
    // chooses whether the world values stay.
    RegisterInternalCall("OrvexEngine.Transform::SetParent", &Transform_SetParent);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_get_worldToLocalMatrix",
                         &Transform_INTERNAL_get_worldToLocalMatrix);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_CALL_RotateAroundInternal",
                         &Transform_INTERNAL_CALL_RotateAroundInternal);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_CALL_LookAt", &Transform_INTERNAL_CALL_LookAt);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_CALL_TransformPoint",
                         &Transform_INTERNAL_CALL_TransformPoint);
    RegisterInternalCall("OrvexEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
                         &Transform_INTERNAL_CALL_InverseTransformPoint);
    RegisterInternalCall("OrvexEngine.Transform::get_childCount", &Transform_get_childCount);
    RegisterInternalCall("OrvexEngine.Transform::SetAsFirstSibling", &Transform_SetAsFirstSibling);
    RegisterInternalCall("OrvexEngine.Transform::Find", &Transform_Find);
    RegisterInternalCall("OrvexEngine.Transform::IsChildOf", &Transform_IsChildOf);
    RegisterInternalCall("OrvexEngine.Transform::GetChild", &Transform_GetChild);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineTransformBindings);
