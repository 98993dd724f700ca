/*
 * Turns the curves of an Animation component's clips into direct links to the values they drive,
 * and writes blended values through those links. RebindCurves walks the clips twice: the first
 * pass gives each distinct key an index, the second fills one curve array per state under the same
 * indices. In between, ResolveCurveBinding decides how each key's value is reached, so
 * SetFloatValue needs no path or field lookup. The links hold raw addresses, so
 * ValidateBoundCurves has to notice a lost target before the next write. The renderer services and
 * the cached type trees are process-wide state shared between components.
 */
#include "Runtime/Animation/AnimationBinding.h"

#include "Runtime/Animation/AnimatedRendererServices.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"
#include "Runtime/Objects/Serialize/TypeTree.h"

#include <climits>
#include <map>

namespace AnimationBindingDetail
{
const int kGameObjectClassID = 1;
const int kTransformClassID = 4;
const int kMaterialClassID = 21;
const int kRendererClassID = 25;
const int kGenericBindingClassID = 108;
const int kScriptComponentClassID = 114;
const int kSkinnedMeshRendererClassID = 137;
// Marks a UInt8 field that ResolveCurveBinding may drive as a bool; without it a UInt8 field stays
// unbound.
const UInt32 kIntegerAsBoolMetaFlag = 0x100;

// Borrowed, never deleted here. While it is null, material and blend shape writes report false.
const AnimatedRendererServices* s_RendererServices = nullptr;
std::map<int, TypeTree*>* s_TypeTrees = nullptr;

// Each step shifts in four bits, folds the top four back into the low byte and clears them, so the
// result always fits in 28 bits. For "ab": 0x61, then 0x610 + 0x62 = 0x672. An empty string gives
// 0.
UInt32 ElfHash(const char* text)
{
    UInt32 h = 0;
    for (const signed char* p = reinterpret_cast<const signed char*>(text); *p != 0; ++p)
    {
        // The signed cast matters for bytes from 0x80 up: they are sign-extended, so an unsigned
        // read would give non-ASCII paths another hash.
        h = (h << 4) + UInt32(SInt32(*p));
        const UInt32 high = h & 0xF0000000u;
        if (high != 0)
            h ^= high >> 24;
        h &= ~high;
    }
    return h;
}

// The material index of an attribute "[n]property...": false for a sign, no digits or a number
// past the int range (the curve stays unbound).
bool ParseMaterialIndex(const char* attribute, int& index, const char*& property)
{
    // Without a bracket the whole attribute is the property and the index is 0, so "prop" and
    // "[0]prop" mean the same.
    index = 0;
    property = attribute;
    if (attribute[0] != '[')
        return true;
    const char* p = attribute + 1;
    if (*p < '0' || *p > '9')
        return false;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        // The range test runs after every digit, so value never grows far enough to overflow the
        // long long. "[2147483648]x" fails on its tenth digit.
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return false;
    }
    // "[1]_Color.r" and "[1]._Color.r" both name material 1.
    if (*p != ']')
        return false;
    ++p;
    if (*p == '.')
        ++p;
    // An index with nothing after it, such as "[1]" or "[1].", names no property.
    if (*p == '\0')
        return false;
    index = int(value);
    property = p;
    return true;
}

// Splits the property at its first dot and packs the result into the kind word. The record is
// written only at the end, so a refused attribute leaves its kind as it was. The caller has
// already stored the renderer in targetObject.
bool ResolveMaterialProperty(const char* attribute, BoundCurve& bound)
{
    int index = 0;
    const char* property = nullptr;
    if (!ParseMaterialIndex(attribute, index, property))
        return false;
    const char* dot = std::strchr(property, '.');
    UInt32 kind = kBindMaterialFloat;
    UInt32 component = 0;
    int propertyID;
    if (dot == nullptr)
        propertyID = AssignShaderPropertyNameID(property);
    else
    {
        // The ID lookup takes a zero-terminated string, so the part before the dot has to be
        // copied out of the attribute.
        const std::string name(property, size_t(dot - property));
        const char selector = dot[1];
        const size_t length = std::strlen(attribute);
        const char last = length != 0 ? attribute[length - 1] : '\0';
        kind = kBindMaterialVectorComponent;
        // An 'r' counts only when it is the last character; the other colour and axis letters are
        // taken whatever follows them.
        if (selector == 'x' || (selector == 'r' && dot[2] == '\0'))
            component = 0;
        else if (selector == 'y' || selector == 'g')
            component = 1;
        else if (selector == 'z' || selector == 'b')
            component = 2;
        else if (selector == 'w' || selector == 'a')
            component = 3;
        else if (selector == 's')
        {
            // The first letter chooses scale or offset and the attribute's last letter the axis:
            // ".sx" is 0, ".sy" 1, ".ox" 2 and ".oy" 3.
            kind = kBindMaterialScaleOffsetComponent;
            component = last == 'x' ? 0 : 1;
        }
        else if (selector == 'o')
        {
            kind = kBindMaterialScaleOffsetComponent;
            component = last == 'x' ? 2 : 3;
        }
        else
            return false;
        propertyID = AssignShaderPropertyNameID(name.c_str());
    }
    bound.materialIndex = index;
    bound.propertyID = propertyID;
    // With property ID 5, "prop.a" packs to 13 | (5 << 4) | (3 << 28) = 0x3000005D. The mask keeps
    // a large ID from running into the component bits; the full ID stays in propertyID.
    bound.kindWord = kind | ((UInt32(propertyID) & 0xFFFFFFu) << 4) | (component << 28);
    return true;
}

// Objects whose layout differs per instance get a tree of their own in scratch, because a tree
// cached by class ID would give one instance's offsets to another. The result may point at
// scratch, so scratch must live as long as the result is used.
const TypeTree* FindOrGenerateTypeTree(int classID, Object& object, TypeTree& scratch)
{
    if (object.HasInstanceSpecificLayout())
    {
        GenerateTypeTree(object, scratch, 0);
        return &scratch;
    }
    return GetCurveTypeTree(classID, object);
}

// The script component of the game object that runs the script.
Object* FindScriptComponent(Orvex::GameObject& gameObject, const Object* script)
{
    IScriptingObjectBridge* bridge = GetIScriptingObjectBridge();
    if (script == nullptr || bridge == nullptr)
        return nullptr;
    // The first match in component order wins; a second component running the same script is not
    // driven by the curve.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kScriptComponentClassID))
            continue;
        Object* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && bridge->GetScriptInstanceID(*component) == script->GetInstanceID())
            return component;
    }
    return nullptr;
}

// Resets the mark on root and everything below it. An explicit stack replaces recursion, so a deep
// hierarchy cannot exhaust the call stack.
void ClearMarks(Transform& root)
{
    std::vector<Transform*> open{&root};
    while (!open.empty())
    {
        Transform* transform = open.back();
        open.pop_back();
        transform->SetTemporaryMark(false);
        for (int i = 0; i < transform->GetChildCount(); ++i)
            open.push_back(&transform->GetChild(i));
    }
}

// The curve records a clip's lists hand to the keys and the states.
struct ClipCurveView
{
    // The pointers borrow from the clip's records (or from literals), so a view is good only until
    // the clip's lists change.
    const char* path;
    int classID;
    const char* attribute;
    const Object* script;
    // The type is erased: a quaternion curve for the rotation kind, a vector curve for the other
    // transform kinds and a float curve for kUnbound. A reader must go by the kind to cast it
    // back.
    const void* curve;
    int keyCount;
    // The kinds the curve may drive: one transform kind, or anything but the transform kinds.
    UInt32 transformKind;
};

// Both passes of RebindCurves go through this one walk, so the keys they build for a record are
// equal. Its order (rotation, Euler, position, scale, float) also decides the indices of the bound
// curves. Object reference curves are not visited.
template<typename Function>
void ForEachClipCurve(AnimationClip& clip, Function&& function)
{
    for (const QuaternionCurve& record : clip.GetRotationCurves())
        function(ClipCurveView{record.path.c_str(), kTransformClassID, "m_LocalRotation", nullptr, &record.curve,
                               record.curve.GetKeyCount(), kBindTransformRotation});
    for (const Vector3Curve& record : clip.GetEulerCurves())
        function(ClipCurveView{record.path.c_str(), kTransformClassID, "m_LocalEuler", nullptr, &record.curve,
                               record.curve.GetKeyCount(), kBindTransformEuler});
    for (const Vector3Curve& record : clip.GetPositionCurves())
        function(ClipCurveView{record.path.c_str(), kTransformClassID, "m_LocalPosition", nullptr, &record.curve,
                               record.curve.GetKeyCount(), kBindTransformPosition});
    for (const Vector3Curve& record : clip.GetScaleCurves())
        function(ClipCurveView{record.path.c_str(), kTransformClassID, "m_LocalScale", nullptr, &record.curve,
                               record.curve.GetKeyCount(), kBindTransformScale});
    for (const FloatCurve& record : clip.GetFloatCurves())
    {
        // A null script, whether unset or not found, makes FindScriptComponent return null, so a
        // script curve without its script stays unbound.
        const Object* script = record.script.instanceID != 0 ? Object::IDToPointer(record.script.instanceID) : nullptr;
        function(ClipCurveView{record.path.c_str(), record.classID, record.attribute.c_str(), script, &record.curve,
                               record.curve.GetKeyCount(), kUnbound});
    }
}

// The hash is computed here once; both the map's hasher and the key comparison read the stored
// value, so a key built without it would not be found.
CurveBindingKey MakeKey(const ClipCurveView& view)
{
    CurveBindingKey key;
    key.path = view.path;
    key.classID = view.classID;
    key.attribute = view.attribute;
    key.script = view.script;
    key.hash = ComputeCurveBindingHash(view.path, view.attribute);
    return key;
}
} // namespace AnimationBindingDetail

// Takes no ownership: the services must outlive their use here, or be replaced by null first.
void SetAnimatedRendererServices(const AnimatedRendererServices* services)
{
    AnimationBindingDetail::s_RendererServices = services;
}

const AnimatedRendererServices* GetAnimatedRendererServices()
{
    return AnimationBindingDetail::s_RendererServices;
}

int ComputeCurveBindingHash(const char* path, const char* attribute)
{
    using AnimationBindingDetail::ElfHash;
    // For an empty path and the attribute "a" this is 0 ^ 4 ^ 0x61 = 0x65. XOR ignores order, so
    // swapping path and attribute gives the same hash; the key comparison still tells the two
    // apart.
    const UInt32 hash = ElfHash(path) ^ 4u ^ ElfHash(attribute);
    return hash < 2 ? 2 : int(hash);
}

// Builds the tree from the first object seen of a class and returns the same tree for later ones,
// whose object argument is then not read. The map owns the tree; callers may use it until
// ReleaseCurveTypeTrees.
const TypeTree* GetCurveTypeTree(int classID, Object& object)
{
    using AnimationBindingDetail::s_TypeTrees;
    if (s_TypeTrees == nullptr)
        s_TypeTrees = new std::map<int, TypeTree*>();
    auto found = s_TypeTrees->find(classID);
    if (found != s_TypeTrees->end())
        return found->second;
    TypeTree* tree = ORVEX_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
    GenerateTypeTree(object, *tree, 0);
    (*s_TypeTrees)[classID] = tree;
    return tree;
}

void ReleaseCurveTypeTrees()
{
    using AnimationBindingDetail::s_TypeTrees;
    if (s_TypeTrees == nullptr)
        return;
    // Each tree goes back through the allocator macro that matches its ORVEX_NEW, while the map
    // itself came from plain new.
    for (auto& entry : *s_TypeTrees)
        ORVEX_DELETE(entry.second, kMemTypeTree);
    delete s_TypeTrees;
    // With the pointer reset, a later GetCurveTypeTree starts a new map instead of using the
    // deleted one.
    s_TypeTrees = nullptr;
}

// Tries the special cases first and looks up a serialized field last. An attribute that misses its
// special case falls through, so "m_LocalPosition.x" on a transform is bound as a plain float
// field. Only material attributes return directly. On false the kind is untouched, though
// targetObject may already be set.
bool ResolveCurveBinding(int classID, Object& object, const char* attribute, BoundCurve& bound)
{
    using namespace AnimationBindingDetail;
    // A custom binding is kept as it is. RebindCurves passes a fresh record, so it never takes
    // this exit.
    if (bound.GetKind() == kBindCustom)
        return true;
    bound.targetObject = &object;
    if (classID == kGameObjectClassID && std::strcmp(attribute, "m_IsActive") == 0)
    {
        bound.kindWord = kBindGameObjectActive;
        return true;
    }
    if (classID == kTransformClassID)
    {
        static const struct
        {
            const char* name;
            BoundCurveKind kind;
        } kChannels[] = {{"m_LocalPosition", kBindTransformPosition},
                         {"m_LocalScale", kBindTransformScale},
                         {"m_LocalRotation", kBindTransformRotation},
                         {"m_LocalEuler", kBindTransformEuler}};
        for (const auto& channel : kChannels)
        {
            if (std::strcmp(attribute, channel.name) == 0)
            {
                // No address is stored for a channel; its users work through targetObject.
                bound.kindWord = channel.kind;
                return true;
            }
        }
    }
    if (classID == kMaterialClassID)
        return ResolveMaterialProperty(attribute, bound);
    if (classID == kSkinnedMeshRendererClassID && std::strncmp(attribute, "blendShape.", 11) == 0)
    {
        const AnimatedRendererServices* services = s_RendererServices;
        // The prefix is 11 characters long, so attribute + 11 is the bare shape name. A negative
        // index means the shape was not found.
        const int index = services != nullptr ? services->getBlendShapeIndex(object, attribute + 11) : -1;
        if (index >= 0)
        {
            // Shape 5 gives 7 | (5 << 4) = 0x57.
            bound.kindWord = kBindBlendShape | (UInt32(index) << 4);
            return true;
        }
    }

    TypeTree scratch;
    const TypeTree* tree = FindOrGenerateTypeTree(classID, object, scratch);
    const TypeTreeIterator field = tree->Root().FindChild(attribute);
    // Offset -1 has to be refused before the high-bit test below, which would otherwise read it as
    // offset 0x7FFFFFFF into the scripting instance.
    if (field.IsNull() || field.GetByteOffset() == -1)
        return false;
    // The field's type name decides the kind. The two object reference kinds do get bound, but
    // SetFloatValue writes nothing for them.
    const char* type = field.GetType();
    UInt32 kind = kUnbound;
    if (std::strcmp(type, "float") == 0)
        kind = kBindFloat;
    else if (std::strcmp(type, "bool") == 0)
        kind = kBindFloatToBool;
    else if (std::strcmp(type, "UInt8") == 0 && (field.GetNode().m_MetaFlag & kIntegerAsBoolMetaFlag))
        kind = kBindFloatToBool;
    else if (std::strcmp(type, "PPtr<Material>") == 0)
        kind = kBindMaterialPPtr;
    else if (std::strcmp(type, "PPtr<Sprite>") == 0)
        kind = kBindSpritePPtr;
    else
        return false;
    const UInt32 offset = UInt32(field.GetByteOffset());
    // The high bit selects the base address: 0x80000010 means 0x10 bytes into the scripting
    // instance, 0x10 means 0x10 bytes into the native object. Without an instance the field cannot
    // be bound.
    if (offset & 0x80000000u)
    {
        char* instance = reinterpret_cast<char*>(object.GetCachedScriptingObject());
        if (instance == nullptr)
            return false;
        bound.target = instance + (offset & 0x7FFFFFFFu);
    }
    else
        bound.target = reinterpret_cast<char*>(&object) + offset;
    bound.kindWord = kind;
    return true;
}

bool BoundCurve::SetFloatValue(float value) const
{
    // Blending seldom gives an exact 0, so values within 0.001 of it count as off: 0.0005 is off,
    // -0.5 is on.
    const bool on = value > 0.001F || value < -0.001F;
    const AnimatedRendererServices* services = AnimationBindingDetail::s_RendererServices;
    switch (GetKind())
    {
        case kBindFloat: *static_cast<float*>(target) = value; return true;
        case kBindFloatToBool: *static_cast<UInt8*>(target) = on ? 1 : 0; return true;
        case kBindBlendShape:
            if (services == nullptr)
                return false;
            services->setBlendShapeWeight(*targetObject, int((kindWord >> 4) & 0xFFFFFFu), value);
            return true;
        case kBindGameObjectActive: static_cast<Orvex::GameObject*>(targetObject)->SetActive(on); return true;
        case kBindMaterialFloat:
        case kBindMaterialVectorComponent:
        case kBindMaterialScaleOffsetComponent:
        {
            // The count is checked at each write because a renderer's materials can change after
            // binding. Index 2 on a renderer with two materials stays bound but writes nothing. No
            // lower check is needed: the parser accepts no sign.
            if (services == nullptr || materialIndex >= services->getMaterialCount(*targetObject))
                return false;
            const int component = int(kindWord >> 28);
            if (GetKind() == kBindMaterialFloat)
                services->setMaterialFloat(*targetObject, materialIndex, propertyID, value);
            else if (GetKind() == kBindMaterialVectorComponent)
                services->setMaterialVectorComponent(*targetObject, materialIndex, propertyID, component, value);
            else
                services->setMaterialTextureScaleOffsetComponent(*targetObject, materialIndex, propertyID, component,
                                                                 value);
            return true;
        }
        default: return false;
    }
}

void Animation::RebindCurves()
{
    using namespace AnimationBindingDetail;
    CurveBindingKeySet keys;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    // Without a transform nothing can be driven. The states' arrays are dropped along with the
    // bindings, and the dirty bits are cleared so the rebind counts as done.
    if (root == nullptr)
    {
        ReleaseBoundCurves();
        for (AnimationState* state : m_AnimationStates)
            state->ShareCurves(nullptr);
        m_ActiveStateCount = 0;
        m_DirtyMask &= ~kRebindDirtyMask;
        return;
    }

    for (AnimationState* state : m_AnimationStates)
    {
        if (AnimationClip* clip = state->GetClip())
        {
            ForEachClipCurve(*clip, [&keys](const ClipCurveView& view) {
                CurveBindingKey key = MakeKey(view);
                // The size is read before the insertion, so a new key gets the next free index. An
                // equal key from another clip or record keeps the first one's index, which is how
                // states come to share a bound curve.
                keys.emplace(key, int(keys.size()));
            });
        }
    }

    // Resolve every key.
    m_BoundCurves.clear();
    // Every entry starts unbound, and a key that fails below just leaves its entry so. Nothing is
    // removed, which keeps the indices valid for the state arrays.
    m_BoundCurves.resize(keys.size(), BoundCurve());
    m_NotifyTransforms.clear();
    m_TransformChannelMask = 0;
    ClearMarks(*root);
    // The map's order is arbitrary; the stored index, not the loop position, says where a result
    // goes.
    for (const auto& entry : keys)
    {
        const CurveBindingKey& key = entry.first;
        BoundCurve bound;
        // An empty path means the animated object itself.
        Transform* transform = key.path[0] != '\0' ? root->FindChildByPath(key.path, false) : root;
        if (transform == nullptr || transform->GetGameObjectPtr() == nullptr || key.classID == kGenericBindingClassID)
            continue;
        Orvex::GameObject& owner = transform->GetGameObject();
        Object* target = nullptr;
        if (key.classID == kMaterialClassID)
            target = owner.QueryComponentDerived(kRendererClassID);
        else if (key.classID == kGameObjectClassID)
            target = &owner;
        else if (key.classID == kScriptComponentClassID)
            target = FindScriptComponent(owner, key.script);
        else
            target = owner.QueryComponentDerived(key.classID);
        if (target == nullptr || !ResolveCurveBinding(key.classID, *target, key.attribute, bound))
            continue;
        if (key.classID == kTransformClassID && bound.GetKind() >= kBindTransformPosition &&
            bound.GetKind() <= kBindTransformEuler)
        {
            // Marks what the walk below has to find, while the mask collects which channels are
            // driven. Euler and quaternion curves both count as rotation.
            transform->SetTemporaryMark(true);
            if (bound.GetKind() == kBindTransformRotation || bound.GetKind() == kBindTransformEuler)
                m_TransformChannelMask |= kTransformRotationChanged;
            else if (bound.GetKind() == kBindTransformPosition)
                m_TransformChannelMask |= kTransformPositionChanged;
            else
                m_TransformChannelMask |= kTransformScaleChanged;
        }
        // ValidateBoundCurves compares this ID with the pointer to learn whether the target still
        // exists.
        bound.instanceID = target->GetInstanceID();
        bound.targetObject = target;
        m_BoundCurves[size_t(entry.second)] = bound;
    }

    // The topmost animated transforms.
    std::vector<Transform*> open{root};
    while (!open.empty())
    {
        Transform* transform = open.back();
        open.pop_back();
        if (transform->GetTemporaryMark())
        {
            m_NotifyTransforms.push_back(transform);
            // Not descending here is what leaves out animated transforms below an animated one:
            // with "Arm", "Arm/Hand" and "Leg" driven, only Arm and Leg are listed.
            continue;
        }
        // Children are pushed last to first so that they are popped in hierarchy order.
        for (int i = transform->GetChildCount(); i-- > 0;)
            open.push_back(&transform->GetChild(i));
    }
    ClearMarks(*root);

    // Each state's curve for each bound curve.
    for (AnimationState* state : m_AnimationStates)
    {
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr || keys.empty())
        {
            state->ShareCurves(nullptr);
            continue;
        }
        // One pointer per bound curve, null where this clip has no usable curve. The state takes
        // ownership.
        const void** curves = static_cast<const void**>(ORVEX_MALLOC(kMemAnimation, keys.size() * sizeof(void*)));
        std::memset(curves, 0, keys.size() * sizeof(void*));
        state->SetOwnedCurves(curves);
        ForEachClipCurve(*clip, [&](const ClipCurveView& view) {
            // A curve without keys has nothing to sample, so its slot stays null as if the clip
            // lacked it.
            if (view.keyCount == 0)
                return;
            auto found = keys.find(MakeKey(view));
            if (found == keys.end())
                return;
            const BoundCurve& bound = m_BoundCurves[size_t(found->second)];
            const UInt32 kind = bound.GetKind();
            const bool transformKind = kind >= kBindTransformPosition && kind <= kBindTransformEuler;
            // A float curve and a transform list may share a key; each feeds only its own kind of
            // value.
            if (view.transformKind != kUnbound ? kind != view.transformKind : transformKind)
                return;
            // A transform the state is not meant to mix also keeps a null slot, for this state
            // alone.
            if (transformKind && !state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                return;
            // If two records of a clip share a key and both fit, the later one wins.
            curves[found->second] = view.curve;
        });
    }
    // The new records have an empty stateMask, so the set of active states has to be built again
    // as well.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~kRebindDirtyMask;
}

void Animation::ValidateBoundCurves()
{
    for (const BoundCurve& bound : m_BoundCurves)
    {
        // Only the pointer value is compared, so a destroyed target is never dereferenced. Entries
        // that stayed unbound hold ID 0 and a null pointer.
        if (Object::IDToPointer(bound.instanceID) != bound.targetObject)
        {
            ReleaseBoundCurves();
            m_DirtyMask |= kRebindDirtyMask;
            // Leaving at once is required: the release has just emptied the array this loop walks.
            // One lost target therefore rebinds everything.
            return;
        }
    }
}

// Leaves the states' curve arrays alone; RebindCurves replaces or clears them.
void Animation::ReleaseBoundCurves()
{
    m_BoundCurves.clear_dealloc();
    m_NotifyTransforms.clear();
    m_ActiveStateCount = 0;
}
