/*
 * Turns the path and attribute names of animation curves into CRC32 hashes, and binds those hashes
 * to live objects so that a curve can read and write its target without searching by name again. A
 * binding goes either to a registered custom handler, to a field found through a table of hashed
 * field names, or to the active state of a game object. The tables are built from an object's type
 * tree on first use and kept per class ID, or per script class until the script domain reloads.
 * Creation and table building must hash names alike, or the lookups fail.
 */
#include "Runtime/Animation/GenericAnimationBinding.h"

#include "Platform/Kestro/KestroTypes.h"
#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Kinovar/MuscleChannels.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace GenericAnimationBindingDetail
{
constexpr int kGameObjectClassID = 1;
constexpr int kAnimatorClassID = 95;
constexpr int kScriptComponentClassID = 114;
constexpr int kMonoScriptClassID = 115;
// Marks a type tree offset that counts from the script instance and not from the engine component.
// An offset of 0x80000018, for example, means byte 24 of the instance.
constexpr UInt32 kScriptOffsetBit = 0x80000000U;

// Set by InitializeCache and null again after CleanupCache, so users outside that span must expect
// null.
GenericAnimationBindingCache* s_Cache = nullptr;

bool AsBoolean(float value)
{
    // The sign is ignored, so -1 counts as true. 0.0005 is false and 0.002 is true; a NaN fails
    // the comparison and is false.
    return std::fabs(value) > 0.001F;
}

// The kind of a node: 5 float, 6 boolean, 0 nothing.
int ClassifyNode(const TypeTreeIterator& node)
{
    const TypeTreeNode& record = node.GetNode();
    // The flag is tested before the type, so a float marked as not animatable gets no entry.
    if ((record.m_MetaFlag & kNotAnimatableMetaFlag) != 0)
        return 0;
    const char* type = node.GetType();
    if (std::strcmp(type, "float") == 0)
        return kGenericFloatField;
    if (std::strcmp(type, "bool") == 0)
        return kGenericBooleanField;
    // A plain UInt8 is a number and is left out; only the flag makes it a boolean.
    if (std::strcmp(type, "UInt8") == 0 && (record.m_MetaFlag & kIntegerAsBooleanMetaFlag) != 0)
        return kGenericBooleanField;
    return 0;
}

// Collects the entries of one table while walking a type tree. A null scriptClass selects engine
// fields, any other value the fields of that script's instance; one table never mixes the two,
// because their offsets count from different bases.
struct TableBuilder
{
    ScriptingClassPtr scriptClass = nullptr;
    dynamic_array<FieldBinding> entries{kMemTempAlloc};

    void Add(UInt32 hash, SInt32 offset, SInt32 kind, SInt32 classID = 0)
    {
        entries.push_back(FieldBinding{hash, offset, kind, classID});
    }

    // The reference fields of a script: a top-level field whose type is an engine class other than
    // the object and script-component classes.
    void AddScriptReference(const TypeTreeIterator& node, UInt32 hash)
    {
        // The tree names the field, but its type and offset are asked of the script class, which
        // may not know the name.
        ScriptingFieldPtr field = ScriptingClassGetFieldFromName(scriptClass, node.GetName());
        if (field == nullptr)
            return;
        ScriptingTypePtr type = ScriptingFieldGetType(field);
        if (type == nullptr || ScriptingTypeGetTypeCode(type) != Kestro::kTypeClass)
            return;
        const int classID = GetScriptingManager().GetClassIDForClass(ScriptingClassFromType(type));
        if (classID == -1 || classID == 0 || classID == kScriptComponentClassID)
            return;
        // This offset comes from the script field itself, so there is no marker bit to strip. The
        // class ID is kept because LookUpField returns it as the result of binding the reference.
        Add(hash, ScriptingFieldGetOffset(field), kGenericScriptReference, classID);
    }

    // Visits the node and then its children, passing down the running CRC so that a child's hash
    // covers its whole dotted path without hashing the parent's name again. For a field m_Color
    // with a child r, the entry of r is found under the text m_Color.r.
    void Walk(const TypeTreeIterator& node, UInt32 parentState, bool directChildOfRoot)
    {
        const UInt32 state = AppendBindingName(parentState, node.GetName(), '.');
        // The finished hash is for the entry only; the children must continue from the unfinished
        // state.
        const UInt32 hash = CRC32End(state);
        const SInt32 offset = node.GetByteOffset();
        const int kind = ClassifyNode(node);
        if (scriptClass == nullptr)
        {
            // A negative offset gives no usable place in the object, so such a node gets no entry.
            if (offset >= 0 && kind != 0)
                Add(hash, offset, kind);
        }
        else if ((UInt32(offset) & kScriptOffsetBit) != 0)
        {
            if (kind != 0)
            {
                // -1 has all bits set and so passes the marker test above, though it is no
                // position. References need no such check, since they do not use the tree's
                // offset.
                if (offset != -1)
                    Add(hash, SInt32(UInt32(offset) & ~kScriptOffsetBit), kind);
            }
            else if (directChildOfRoot)
                AddScriptReference(node, hash);
        }
        // Children are visited even when the node itself gave no entry, as a struct has no kind of
        // its own but may hold floats.
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            Walk(child, state, false);
    }
};

Object* FindScriptComponent(Orvex::GameObject& gameObject, SInt32 scriptInstanceID)
{
    // The ID must lead to a script asset before the components are searched; an ID that no longer
    // resolves ends here.
    Object* script = DereferenceInstanceID(scriptInstanceID);
    if (script == nullptr || !IsDerivedFromClassID(script->GetClassID(), kMonoScriptClassID))
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class is checked first because the cast below is only valid for script components.
        if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kScriptComponentClassID))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        // The first match wins: when a game object carries the same script twice, the component
        // with the lower index is the one bound.
        if (behaviour != nullptr && behaviour->GetScript().GetInstanceID() == scriptInstanceID)
            return behaviour;
    }
    return nullptr;
}

void InitializeCache(void*)
{
    // CreateGenericBinding looks attributes up among the muscle channels, so their table is built
    // before a cache can be handed out.
    kinovar::BuildMuscleChannelTable();
    if (s_Cache == nullptr)
        s_Cache = ORVEX_NEW(GenericAnimationBindingCache, kMemAnimation)();
}

// The reload callback is registered as a plain function, so this one forwards to the current
// cache, if there is one.
void ClearScriptTablesEntry()
{
    if (s_Cache != nullptr)
        s_Cache->ClearScriptTables();
}

void CleanupCache(void*)
{
    if (s_Cache != nullptr)
        ORVEX_DELETE(s_Cache, kMemAnimation);
    // Reset so that the getter returns null and a later initialization makes a new cache.
    s_Cache = nullptr;
}

const RuntimeInitializeAndCleanup s_Registration(&InitializeCache, &CleanupCache, 0);
} // namespace GenericAnimationBindingDetail

UInt32 AppendBindingName(UInt32 state, const char* name, char separator)
{
    // The separator goes only between names, so the first one is hashed bare. Appending
    // m_LocalPosition and then x with a dot hashes m_LocalPosition.x. The result is still a
    // running state, which the caller finishes with CRC32End.
    if (state != CRC32Begin())
        state = CRC32Update(state, &separator, 1);
    return CRC32Update(state, name, std::strlen(name));
}

UInt32 HashBindingText(const char* text)
{
    return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text)));
}

GenericAnimationBindingCache* GetGenericAnimationBindingCache()
{
    return GenericAnimationBindingDetail::s_Cache;
}

// --- Tables ----------------------------------------------------------------------------------------

const FieldBinding* FieldBindingTable::Find(UInt32 hash) const
{
    const FieldBinding* begin = Entries();
    const FieldBinding* end = begin + count;
    // Binary search, which relies on the ascending order made by BuildFieldBindingTable. Of
    // several entries with one hash, it returns the first.
    const FieldBinding* found =
        std::lower_bound(begin, end, hash, [](const FieldBinding& entry, UInt32 value) { return entry.hash < value; });
    return found != end && found->hash == hash ? found : nullptr;
}

// Walks the object's type tree once and packs the result into a single block. The entries hold
// offsets, not pointers, so a table built from one object serves others of its class. The caller
// owns the block and gives it back through FreeFieldBindingTable.
FieldBindingTable* BuildFieldBindingTable(Object& object, ScriptingClassPtr scriptClass)
{
    using namespace GenericAnimationBindingDetail;
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(object, tree, 0);
    TableBuilder builder;
    builder.scriptClass = scriptClass;
    // The walk starts below the root, so the root's own name is not part of any path.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        builder.Walk(child, CRC32Begin(), true);
    // Find needs this order. The sort is stable, so among equal hashes the field that comes first
    // in the tree stays first and is the one found.
    std::stable_sort(builder.entries.begin(), builder.entries.end(),
                     [](const FieldBinding& a, const FieldBinding& b) { return a.hash < b.hash; });
    // The entries follow the header in the same allocation. With 10 entries the block is the
    // header plus ten times the entry size, and one free releases it all.
    const size_t bytes = sizeof(FieldBindingTable) + builder.entries.size() * sizeof(FieldBinding);
    FieldBindingTable* table = static_cast<FieldBindingTable*>(ORVEX_MALLOC_ALIGNED(kMemAnimation, bytes, 16));
    table->scriptClass = scriptClass;
    table->classID = object.GetClassID();
    table->count = UInt32(builder.entries.size());
    if (!builder.entries.empty())
        std::memcpy(table->Entries(), builder.entries.data(), builder.entries.size() * sizeof(FieldBinding));
    return table;
}

void FreeFieldBindingTable(FieldBindingTable* table)
{
    if (table != nullptr)
        ORVEX_FREE(kMemAnimation, table);
}

// --- Bound curves ----------------------------------------------------------------------------------

BoundGenericCurve GenericBoundCurve::AsCustom() const
{
    // Handlers take their own record type, so each read or write through one builds it afresh from
    // the fields that BindCustom stored.
    BoundGenericCurve custom;
    custom.valueWord = customWord;
    custom.bindingType = bindType;
    custom.binding = customBinding;
    custom.targetObject = targetObject;
    return custom;
}

float GenericBoundCurve::GetFloatValue() const
{
    switch (bindType)
    {
        case kGenericFloatField: return *static_cast<const float*>(targetPtr);
        // Any byte other than zero reads as exactly 1.
        case kGenericBooleanField: return *static_cast<const UInt8*>(targetPtr) != 0 ? 1.0F : 0.0F;
        case kGenericGameObjectActive:
            return static_cast<Orvex::GameObject*>(targetObject)->IsSelfActive() ? 1.0F : 0.0F;
        // A curve that was never bound has no handler and reads as 0.
        default: return customBinding != nullptr ? customBinding->ReadFloat(AsCustom()) : 0.0F;
    }
}

// Returns true only when a field written through the pointer got a new value. For the active state
// and for custom handlers it is false even after a write, so false does not mean that nothing
// happened.
bool GenericBoundCurve::SetFloatValue(float value) const
{
    switch (bindType)
    {
        case kGenericFloatField:
        {
            float& field = *static_cast<float*>(targetPtr);
            // An old NaN always counts as a change.
            const bool changed = !(field == value);
            field = value;
            return changed;
        }
        case kGenericBooleanField:
        {
            UInt8& field = *static_cast<UInt8*>(targetPtr);
            // Only 0 or 1 is ever stored. A curve value of 0.7 stores 1, and writing it again
            // reports no change.
            const UInt8 stored = GenericAnimationBindingDetail::AsBoolean(value) ? 1 : 0;
            const bool changed = field != stored;
            field = stored;
            return changed;
        }
        case kGenericGameObjectActive:
            static_cast<Orvex::GameObject*>(targetObject)->SetActive(GenericAnimationBindingDetail::AsBoolean(value));
            return false;
        default:
            if (customBinding != nullptr)
                customBinding->WriteFloat(AsCustom(), value);
            return false;
    }
}

SInt32 GenericBoundCurve::GetPPtrValue() const
{
    if (bindType == kGenericScriptReference)
    {
        ScriptingObjectPtr held = *static_cast<ScriptingObjectPtr*>(targetPtr);
        // An empty reference is reported as instance ID 0.
        return held != nullptr ? ScriptingObjectGetInstanceID(held) : 0;
    }
    return customBinding != nullptr ? customBinding->ReadObjectReference(AsCustom()) : 0;
}

bool GenericBoundCurve::SetPPtrValue(SInt32 instanceID) const
{
    if (bindType == kGenericScriptReference)
    {
        Object* object = DereferenceInstanceID(instanceID);
        // An ID that resolves to no object stores a null reference instead of keeping the old one.
        ScriptingObjectPtr wrapper = object != nullptr ? GetScriptingWrapper(object) : nullptr;
        ScriptingObjectPtr& field = *static_cast<ScriptingObjectPtr*>(targetPtr);
        // Compares the references themselves, so assigning the object already held reports no
        // change.
        const bool changed = field != wrapper;
        field = wrapper;
        return changed;
    }
    if (customBinding != nullptr)
        customBinding->WriteObjectReference(AsCustom(), instanceID);
    return false;
}

// --- Cache -----------------------------------------------------------------------------------------

GenericAnimationBindingCache::GenericAnimationBindingCache() : m_IsActiveHash(HashBindingText("m_IsActive"))
{
    m_ClassTables = static_cast<FieldBindingTable**>(
        ORVEX_MALLOC_ALIGNED(kMemAnimation, sizeof(FieldBindingTable*) * kClassIDSlotCount, 16));
    // A null slot means that the table of this class has not been built yet; BindComponentField
    // depends on it.
    std::memset(m_ClassTables, 0, sizeof(FieldBindingTable*) * kClassIDSlotCount);
    GetGlobalCallbacks().didReloadScriptDomain.Register(&GenericAnimationBindingDetail::ClearScriptTablesEntry);
}

GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    // Comes first, so that a reload can no longer reach tables that are being freed.
    GetGlobalCallbacks().didReloadScriptDomain.Unregister(&GenericAnimationBindingDetail::ClearScriptTablesEntry);
    ClearScriptTables();
    for (int i = 0; i < kClassIDSlotCount; ++i)
        FreeFieldBindingTable(m_ClassTables[i]);
    ORVEX_FREE(kMemAnimation, m_ClassTables);
}

// Script tables are keyed by class pointer and hold field offsets, neither of which may be used
// after a domain reload. The next bind of a script builds its table again. Engine class tables are
// not affected.
void GenericAnimationBindingCache::ClearScriptTables()
{
    for (FieldBindingTable* table : m_ScriptTables)
        FreeFieldBindingTable(table);
    // The pointers are dropped as well, or the next search in BindScriptField would read freed
    // tables.
    m_ScriptTables.clear();
}

IAnimationBinding* GenericAnimationBindingCache::GetCustomBinding(int customType) const
{
    // Out-of-range types give null, which BindCustom treats as not bound.
    return customType >= 0 && customType < kGenericCustomTypeCount ? m_Bindings[customType] : nullptr;
}

void GenericAnimationBindingCache::RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* binding)
{
    if (customType < 0 || customType >= kGenericCustomTypeCount)
        return;
    // Registrations are tried in the order they were added. Registering the same custom type again
    // replaces its handler for all classes registered under it, since the handler is stored per
    // type.
    m_Registrations.push_back(Registration{classID, customType});
    m_Bindings[customType] = binding;
}

// Describes a curve by hashes and IDs alone, without needing a live object. Custom type 0 is the
// fallback: the attribute stays a name hash, which BindGeneric later looks up in a field table.
void GenericAnimationBindingCache::CreateGenericBinding(const char* path, int classID, SInt32 scriptInstanceID,
                                                        const char* attribute, bool isPPtrCurve,
                                                        GenericBinding& out) const
{
    using namespace GenericAnimationBindingDetail;
    out.path = HashBindingText(path);
    out.attribute = HashBindingText(attribute);
    out.classID = UInt16(classID);
    out.script = scriptInstanceID;
    out.isPPtrCurve = isPPtrCurve ? 1 : 0;
    out.customType = 0;
    // Humanoid channels are tried before the registered handlers, and only for float curves on the
    // animator.
    if (classID == kAnimatorClassID && !isPPtrCurve)
    {
        const SInt32 channel = kinovar::FindMuscleChannel(out.attribute);
        if (channel != -1)
        {
            // From here on the attribute is a channel index and no longer a hash; the custom type
            // tells readers which of the two it is.
            out.attribute = UInt32(channel);
            out.customType = kGenericHumanoidChannel;
            return;
        }
    }
    for (const Registration& registration : m_Registrations)
    {
        IAnimationBinding* binding = m_Bindings[registration.customType];
        if (binding == nullptr || !IsDerivedFromClassID(classID, registration.classID))
            continue;
        // The handler receives the output too and may change it. The first one to accept the
        // attribute ends the search.
        if (binding->MatchAttribute(attribute, isPPtrCurve, out))
        {
            out.customType = UInt8(registration.customType);
            return;
        }
    }
}

// Finds the target component and lets the handler of the custom type bind to it. The output is
// written only after the handler accepts, so a failure leaves it as the caller passed it.
int GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, Transform& transform,
                                             GenericBoundCurve& out)
{
    using namespace GenericAnimationBindingDetail;
    Orvex::GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return kBoundNotBound;
    Object* target = binding.classID == kScriptComponentClassID ? FindScriptComponent(*gameObject, binding.script)
                                                                : gameObject->QueryComponentDerived(binding.classID);
    IAnimationBinding* handler = GetCustomBinding(binding.customType);
    if (target == nullptr || handler == nullptr)
        return kBoundNotBound;
    BoundGenericCurve record;
    record.bindingType = binding.customType;
    record.binding = handler;
    record.targetObject = target;
    const int result = handler->BindTarget(*target, binding, record);
    if (result == kBoundNotBound)
        return kBoundNotBound;
    out.targetPtr = nullptr;
    // Type, object and value word are read back from the record, because the handler may have
    // replaced what was put in before the call.
    out.bindType = record.bindingType;
    out.customBinding = handler;
    out.targetObject = record.targetObject;
    out.customWord = record.valueWord;
    return result;
}

// Resolves the attribute hash in a table and checks that the field suits the curve. The result is
// a value kind for floats and booleans, the class ID of the field's type for references, or not
// bound.
int GenericAnimationBindingCache::LookUpField(const FieldBindingTable& table, const GenericBinding& binding, void* base,
                                              Object& target, GenericBoundCurve& out)
{
    const FieldBinding* entry = table.Find(binding.attribute);
    if (entry == nullptr)
    {
        out.bindType = kGenericUnbound;
        return kBoundNotBound;
    }
    // The base must be the one the table's offsets count from: the component for engine fields,
    // the script instance for script fields. An entry with offset 24 gives the address 24 bytes
    // past it.
    out.targetPtr = static_cast<UInt8*>(base) + entry->offset;
    out.bindType = entry->kind;
    out.targetObject = &target;
    if (!binding.isPPtrCurve)
    {
        if (entry->kind == kGenericBooleanField)
            return kBoundBooleanValue;
        if (entry->kind == kGenericFloatField)
            return kBoundFloatValue;
    }
    else if (entry->kind == kGenericScriptReference)
        return entry->classID;
    // The name exists but its kind does not suit the curve, such as a reference curve on a float
    // field. What was filled in above is taken back, so no pointer of the wrong type remains.
    out.targetPtr = nullptr;
    out.bindType = kGenericUnbound;
    out.targetObject = nullptr;
    return kBoundNotBound;
}

int GenericAnimationBindingCache::BindComponentField(const GenericBinding& binding, Transform& transform,
                                                     GenericBoundCurve& out)
{
    Orvex::GameObject* gameObject = transform.GetGameObjectPtr();
    Object* target = gameObject != nullptr ? gameObject->QueryComponentDerived(binding.classID) : nullptr;
    if (target == nullptr)
        return kBoundNotBound;
    // A reference to the slot, so that building the table below also stores it. The class ID must
    // lie below kClassIDSlotCount, which BindGeneric checks before calling.
    FieldBindingTable*& table = m_ClassTables[binding.classID];
    if (table == nullptr)
        table = BuildFieldBindingTable(*target, nullptr);
    return LookUpField(*table, binding, target, *target, out);
}

int GenericAnimationBindingCache::BindScriptField(const GenericBinding& binding, Transform& transform,
                                                  GenericBoundCurve& out)
{
    using namespace GenericAnimationBindingDetail;
    Orvex::GameObject* gameObject = transform.GetGameObjectPtr();
    MonoBehaviour* behaviour =
        gameObject != nullptr ? static_cast<MonoBehaviour*>(FindScriptComponent(*gameObject, binding.script)) : nullptr;
    // The fields live in the script instance, so a component without one has nothing to point at
    // and is reported unbound.
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    ScriptingClassPtr scriptClass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
    if (instance == nullptr || scriptClass == nullptr)
    {
        out.bindType = kGenericUnbound;
        return kBoundNotBound;
    }
    FieldBindingTable* table = nullptr;
    for (FieldBindingTable* candidate : m_ScriptTables)
    {
        // The key is the script class and not the class ID, since all script components bind under
        // the same ID.
        if (candidate->scriptClass == scriptClass)
        {
            table = candidate;
            break;
        }
    }
    if (table == nullptr)
    {
        // The table is built only once per script class; later binds find it in the list until a
        // reload clears it.
        table = BuildFieldBindingTable(*behaviour, scriptClass);
        m_ScriptTables.push_back(table);
    }
    // The field address counts from the script instance, while the component is recorded as the
    // target object.
    return LookUpField(*table, binding, instance, *behaviour, out);
}

// Chooses the way to bind a float or boolean curve. A custom type takes precedence over the class
// ID, because its attribute may not be a name hash at all.
int GenericAnimationBindingCache::BindGeneric(const GenericBinding& binding, Transform& transform,
                                              GenericBoundCurve& out)
{
    using namespace GenericAnimationBindingDetail;
    if (binding.customType != 0)
        return BindCustom(binding, transform, out);
    // Guards the class table array, which BindComponentField indexes with this ID.
    if (binding.classID >= kClassIDSlotCount)
        return kBoundNotBound;
    if (binding.classID == kScriptComponentClassID)
        return BindScriptField(binding, transform, out);
    // Reports a float value without filling in any target.
    if (binding.classID == kAnimatorClassID)
        return kBoundFloatValue;
    if (binding.classID != kGameObjectClassID)
        return BindComponentField(binding, transform, out);
    // The active state is the only game object attribute bound without a handler, and a path hash
    // of 0 is refused. There is no field pointer for it: reads and writes go through the game
    // object's own methods.
    if (binding.attribute == m_IsActiveHash && binding.path != 0 && transform.GetGameObjectPtr() != nullptr)
    {
        out.targetPtr = nullptr;
        out.bindType = kGenericGameObjectActive;
        out.targetObject = transform.GetGameObjectPtr();
        return kBoundBooleanValue;
    }
    return kBoundNotBound;
}

int GenericAnimationBindingCache::BindPPtrGeneric(const GenericBinding& binding, Transform& transform,
                                                  GenericBoundCurve& out)
{
    if (binding.customType != 0)
        return BindCustom(binding, transform, out);
    if (binding.classID == GenericAnimationBindingDetail::kScriptComponentClassID)
        return BindScriptField(binding, transform, out);
    // Other classes need a custom handler for references, since the tables of engine classes hold
    // only float and boolean fields.
    return kBoundNotBound;
}
