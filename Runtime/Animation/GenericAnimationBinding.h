#pragma once
// The generic binding layer: turns the curve descriptions of clips (GenericBinding: a hashed
// transform path, a hashed attribute, a class, a script and two flags) into writable targets on the
// live hierarchy, and reads and writes the bound values. It binds three kinds of targets itself: a
// float or boolean field of a component (found through the component's type tree), a top-level
// object-reference field of a script, and the active flag of a game object. Curves of a custom
// type go to the IAnimationBinding registered for it (the renderers register theirs).
//
//   GenericBinding binding;
//   GetGenericAnimationBindingCache()->CreateGenericBinding("Arm/Hand", ClassID(Light), 0, "m_Intensity",
//                                                           false, binding);
//   GenericBoundCurve bound;
//   if (cache->BindGeneric(binding, *handTransform, bound) == kBoundFloatValue)
//       bound.SetFloatValue(0.5F);
//
// Paths and attributes are identified by the standard CRC-32 of their text: paths "/"-joined below
// the animated root (the root itself 0), attributes "."-joined below the object's root type-tree
// node. Main thread only: the caches are not locked.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Modules/IAnimationBinding.h"
#include "Runtime/Mono/ScriptingHandles.h"

class Object;
class Transform;

// What binding answers: a boolean or float value, the class ID an object-reference curve expects
// (any other non-negative value), or not bound.
enum BoundValueType
{
    kBoundNotBound = -1,
    kBoundBooleanValue = 100001,
    kBoundFloatValue = 100002,
};

// How a bound curve reaches its value; any other value is the custom type of its binding.
enum GenericBindType
{
    kGenericUnbound = 0,
    kGenericFloatField = 5,
    kGenericBooleanField = 6,
    kGenericGameObjectActive = 7,
    kGenericScriptReference = 9,
};

// Custom types the layer itself knows of: the humanoid channels of the animator, and the material
// properties of renderers (bound by the renderers' own binding).
enum
{
    kGenericHumanoidChannel = 8,
    kGenericRendererMaterialProperty = 22,
    kGenericCustomTypeCount = 26,
};

// Type-tree meta flags the layer reads: integers shown as booleans, and fields that are not
// animatable.
enum : UInt32
{
    kIntegerAsBooleanMetaFlag = 0x100,
    kNotAnimatableMetaFlag = 0x800000,
};

// One GenericBinding bound to a live target.
struct GenericBoundCurve
{
    // The field's address for the built-in types; unused by the custom ones.
    void* targetPtr = nullptr;
    int bindType = kGenericUnbound;
    IAnimationBinding* customBinding = nullptr;
    // The component, or the game object for the active flag.
    Object* targetObject = nullptr;
    // What a custom binding stored for itself.
    SInt32 customWord = 0;

    float GetFloatValue() const;
    // True when the stored value changed (the active flag and custom types report no change).
    bool SetFloatValue(float value) const;
    SInt32 GetPPtrValue() const;
    bool SetPPtrValue(SInt32 instanceID) const;

    // The record a custom binding reads and writes.
    BoundGenericCurve AsCustom() const;
};

// The animatable fields of one class or script class, sorted by hash.
struct FieldBinding
{
    UInt32 hash;
    SInt32 offset;  // from the component, or from the script object
    SInt32 kind;    // kGenericFloatField, kGenericBooleanField or kGenericScriptReference
    SInt32 classID; // the referenced engine class of kind 9
};

struct FieldBindingTable
{
    ScriptingClassPtr scriptClass; // null for engine classes
    int classID;
    UInt32 count;

    FieldBinding* Entries() { return reinterpret_cast<FieldBinding*>(this + 1); }
    const FieldBinding* Entries() const { return reinterpret_cast<const FieldBinding*>(this + 1); }
    // The entry of the hash, null when none.
    const FieldBinding* Find(UInt32 hash) const;
};

// The running CRC-32 state of a path (or attribute) extended by a name: the separator goes first
// unless the state is still the initial one. CRC32End of the state is the hash.
UInt32 AppendBindingName(UInt32 state, const char* name, char separator);
// The hash of a whole path or attribute text (0 for the empty text).
UInt32 HashBindingText(const char* text);

class GenericAnimationBindingCache
{
public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();

    // Routes curves of the custom type on components derived from the class to the binding;
    // custom types outside 0 to 25 are refused. A second registration of a type overwrites its slot.
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding);
    // A binding from names: the humanoid channel of an animator curve, else the first registered
    // binding (in registration order) whose class the curve's class derives from and that accepts
    // the attribute.
    void CreateGenericBinding(const char* path, int classID, SInt32 scriptInstanceID, const char* attribute,
                              bool isPPtrCurve, GenericBinding& out) const;
    // Binds a float curve on the transform at the binding's path; the bound value type or -1.
    int BindGeneric(const GenericBinding& binding, Transform& transform, GenericBoundCurve& out);
    // The same for object-reference curves (custom bindings and script fields only).
    int BindPPtrGeneric(const GenericBinding& binding, Transform& transform, GenericBoundCurve& out);
    // Frees the tables of script classes (their classes may change with the next script load).
    void ClearScriptTables();

    IAnimationBinding* GetCustomBinding(int customType) const;
    int GetRegistrationCount() const { return int(m_Registrations.size()); }

private:
    struct Registration
    {
        int classID;
        int customType;
    };

    int BindCustom(const GenericBinding& binding, Transform& transform, GenericBoundCurve& out);
    int BindComponentField(const GenericBinding& binding, Transform& transform, GenericBoundCurve& out);
    int BindScriptField(const GenericBinding& binding, Transform& transform, GenericBoundCurve& out);
    static int LookUpField(const FieldBindingTable& table, const GenericBinding& binding, void* base, Object& target,
                           GenericBoundCurve& out);

    dynamic_array<Registration> m_Registrations{kMemDynamicArray};
    IAnimationBinding* m_Bindings[kGenericCustomTypeCount] = {};
    FieldBindingTable** m_ClassTables = nullptr;
    dynamic_array<FieldBindingTable*> m_ScriptTables{kMemDynamicArray};
    UInt32 m_IsActiveHash;
};

// Null before the engine starts and after it shuts down.
GenericAnimationBindingCache* GetGenericAnimationBindingCache();
// Builds the table of an object's animatable fields (a component, or a behaviour whose script class
// is given); freed with FreeFieldBindingTable.
FieldBindingTable* BuildFieldBindingTable(Object& object, ScriptingClassPtr scriptClass);
void FreeFieldBindingTable(FieldBindingTable* table);
