/*
 * Builds and tracks two kinds of UI masking: stencil masking through material variants made per
 * nesting depth, and rectangle clipping in canvas space. On the stencil side, a mask or masked
 * graphic counts the active masks above it, turns that depth into stencil bits and takes a
 * reference-counted variant from a shared cache, which it hands back when it replaces the variant
 * or is disabled. On the rectangle side, a graphic enlists with the nearest rect mask found
 * upward, and that mask intersects the rectangles of its chain and passes the result to its
 * targets for clipping and culling. Enabling or disabling a mask notifies the components below it,
 * so that they recompute their depth or their clipping parent. The last part registers the types
 * with the Kestro runtime.
 */
#include "Scripts/UI/Core/Masking.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InterfaceCalls.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Core/ScriptAttributes.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/EventSystems/Recyclers.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <algorithm>
#include <string>

namespace OrvexEngine
{
namespace UI
{
// Null until Entries() first runs, so no Kestro list is allocated during static initialisation.
// The masks and graphics of all canvases share this one list.
Kestro::ListRef<StencilMaterialEntry*> StencilMaterialCache::s_Entries;

namespace
{

Kestro::String* MaskingText(const std::string& text)
{
    return Kestro::String::New(text);
}

// The components of the object and its descendants on active objects, the object's own skipped.
template<typename Visit>
void ForEachBelow(Component* origin, Visit visit)
{
    GameObject* own = origin->get_gameObject();
    Kestro::ArrayRef<Component*> components = own->GetComponentsInChildren<Component>(false);
    for (std::int32_t i = 0; components && i < components.Length(); ++i)
    {
        Component* component = components.GetAt(i);
        // The array is filled before the first visit, so liveness is tested at each step: a visit
        // could destroy a component that comes later in it.
        if (!Alive(component) || OrvexEngine::Object::CompareBaseObjects(component->get_gameObject(), own))
            continue;
        visit(component);
    }
}

// Exact float comparison, with no tolerance: the smallest change in a clip rectangle counts as a
// new one and makes ApplyClipping pass it on.
bool SameRect(Rect a, Rect b)
{
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

// Overlap that accepts rectangles of negative size.
bool Overlaps(Rect a, Rect b)
{
    // Sorting the two edges of each axis handles negative sizes: m_XMin 10 with m_Width -4 spans 6
    // to 10. get_canvasSpaceRect can return such sizes for a mirrored graphic.
    const float aMinX = std::min(a.m_XMin, a.m_XMin + a.m_Width), aMaxX = std::max(a.m_XMin, a.m_XMin + a.m_Width);
    const float aMinY = std::min(a.m_YMin, a.m_YMin + a.m_Height), aMaxY = std::max(a.m_YMin, a.m_YMin + a.m_Height);
    const float bMinX = std::min(b.m_XMin, b.m_XMin + b.m_Width), bMaxX = std::max(b.m_XMin, b.m_XMin + b.m_Width);
    const float bMinY = std::min(b.m_YMin, b.m_YMin + b.m_Height), bMaxY = std::max(b.m_YMin, b.m_YMin + b.m_Height);
    // Strict comparisons: rectangles that merely share an edge do not overlap, so a graphic lying
    // exactly against the clip border is culled.
    return bMaxX > aMinX && bMinX < aMaxX && bMaxY > aMinY && bMinY < aMaxY;
}
} // namespace

// --- The stencil material cache ---------------------------------------------------------------

Kestro::ListRef<StencilMaterialEntry*> StencilMaterialCache::Entries()
{
    if (!s_Entries)
        s_Entries = Kestro::ListRef<StencilMaterialEntry*>::New();
    return s_Entries;
}

// Returns a shared variant of the material with these stencil settings, adding one reference to
// it, or the base material itself when no variant is needed or possible. Callers need not tell the
// two apart, since Release ignores a material that no entry holds. Variants are shared, so
// changing one changes every graphic that draws with it.
Material* StencilMaterialCache::Acquire(Material* baseMaterial, std::int32_t stencilId, StencilOp operation,
                                        CompareFunction compare, std::int32_t colorMask, std::int32_t readMask,
                                        std::int32_t writeMask)
{
    // An id of 0 with full colour writes would change nothing visible, so no variant is made. Id 0
    // with a restricted colour mask still goes on.
    if (!Alive(baseMaterial) || (stencilId <= 0 && colorMask == kColorWriteAll))
        return baseMaterial;
    // One missing property is enough to give up: a variant with part of its stencil state set
    // would mask wrongly, so the base material is returned and a warning names the property.
    for (const char* property : StencilProperties::kNames)
        if (!baseMaterial->HasProperty(MaskingText(property)))
        {
            Debug::LogWarningWithContext(MaskingText("Material " + baseMaterial->get_name()->ToUTF8() +
                                                     " has no stencil property " + property + ": masking is left off."),
                                         baseMaterial);
            return baseMaterial;
        }
    Kestro::ListRef<StencilMaterialEntry*> entries = Entries();
    for (std::int32_t i = 0; i < entries.Count(); ++i)
    {
        StencilMaterialEntry* entry = entries.GetAt(i);
        // All settings that shape the variant must match. m_AlphaClip is not compared because it
        // follows from the operation and the write mask.
        if (entry->m_BaseMaterial == baseMaterial && entry->m_StencilId == stencilId &&
            entry->m_Operation == operation && entry->m_Compare == compare && entry->m_ReadMask == readMask &&
            entry->m_WriteMask == writeMask && entry->m_ColorMask == colorMask)
        {
            ++entry->m_RefCount;
            return entry->m_Variant;
        }
    }
    auto* entry = static_cast<StencilMaterialEntry*>(Kestro::Object::New(Kestro::ClassOf<StencilMaterialEntry*>()));
    entry->m_RefCount = 1;
    entry->m_BaseMaterial = baseMaterial;
    entry->m_Variant = Material::NewCopy(baseMaterial);
    // The variant is created at run time and owned by the cache, so it is hidden from the editor's
    // views and kept out of saved scenes.
    entry->m_Variant->set_hideFlags(HideFlags::HideAndDontSave);
    entry->m_StencilId = stencilId;
    entry->m_Operation = operation;
    entry->m_Compare = compare;
    entry->m_ReadMask = readMask;
    entry->m_WriteMask = writeMask;
    entry->m_ColorMask = colorMask;
    // Set just for variants that write the stencil, as Mask uses. With it the shader can drop
    // transparent pixels, so that the mask takes the shape of its image and not of its whole quad.
    // Keep with write mask 0, as MaskableGraphic uses, leaves it off.
    entry->m_AlphaClip = operation != StencilOp::Keep && writeMask > 0;
    Material* variant = entry->m_Variant;
    variant->set_name(MaskingText(
        "Stencil Id:" + std::to_string(stencilId) + ", Op:" + std::to_string(static_cast<int>(operation)) +
        ", Comp:" + std::to_string(static_cast<int>(compare)) + ", WriteMask:" + std::to_string(writeMask) +
        ", ReadMask:" + std::to_string(readMask) + ", ColorMask:" + std::to_string(colorMask) +
        ", AlphaClip:" + (entry->m_AlphaClip ? "True" : "False") + " (" + baseMaterial->get_name()->ToUTF8() + ")"));
    // Paired by index with StencilProperties::kNames, so the order here must follow that array.
    const std::int32_t values[6] = {
        stencilId, static_cast<std::int32_t>(operation), static_cast<std::int32_t>(compare), readMask, writeMask,
        colorMask};
    for (int i = 0; i < 6; ++i)
        variant->SetInt(MaskingText(StencilProperties::kNames[i]), values[i]);
    // Unlike the six properties checked above, this one is optional: a shader without it still
    // gets a variant.
    if (variant->HasProperty(MaskingText(StencilProperties::kAlphaClip)))
        variant->SetInt(MaskingText(StencilProperties::kAlphaClip), entry->m_AlphaClip ? 1 : 0);
    if (entry->m_AlphaClip)
        variant->EnableKeyword(MaskingText(StencilProperties::kAlphaClipKeyword));
    else
        variant->DisableKeyword(MaskingText(StencilProperties::kAlphaClipKeyword));
    entries.Add(entry);
    return variant;
}

// Gives back one reference taken by Acquire. Null and materials without an entry are ignored, so
// callers can release a field that was never filled or that holds a base material.
void StencilMaterialCache::Release(Material* variant)
{
    if (variant == nullptr)
        return;
    Kestro::ListRef<StencilMaterialEntry*> entries = Entries();
    for (std::int32_t i = 0; i < entries.Count(); ++i)
    {
        StencilMaterialEntry* entry = entries.GetAt(i);
        if (entry->m_Variant != variant)
            continue;
        // The last reference destroys the variant and drops its entry. With two users the count
        // goes from 2 to 1 and the variant stays alive for the other.
        if (--entry->m_RefCount == 0)
        {
            ObjectDisposal::DestroyObjectNow(entry->m_Variant);
            entry->m_BaseMaterial = nullptr;
            entries.RemoveAt(i);
        }
        // Returning straight after the match also means that RemoveAt cannot upset the loop index.
        return;
    }
}

// Destroys the variants whatever their reference counts, so materials still held by masks or
// graphics become invalid. A later Release of such a material finds no entry and does nothing.
void StencilMaterialCache::ClearAll()
{
    Kestro::ListRef<StencilMaterialEntry*> entries = Entries();
    for (std::int32_t i = 0; i < entries.Count(); ++i)
    {
        ObjectDisposal::DestroyObjectNow(entries.GetAt(i)->m_Variant);
        entries.GetAt(i)->m_BaseMaterial = nullptr;
    }
    entries.Clear();
}

// --- Hierarchy queries and disposal -----------------------------------------------------------

void MaskQueries::NotifyStencilMaskChanged(Component* mask)
{
    // Reaches the masked graphics below the mask and makes them recount their depth. The mask's
    // own object is left out by ForEachBelow.
    ForEachBelow(mask, [](Component* component) {
        if (IStencilMaskable::Calls* maskable = Kestro::CallsOf<IStencilMaskable>(component))
            maskable->RefreshStencil();
    });
}

void MaskQueries::NotifyRectMaskChanged(Component* mask)
{
    ForEachBelow(mask, [](Component* component) {
        if (IClipTarget::Calls* target = Kestro::CallsOf<IClipTarget>(component))
            target->RefreshClipParent();
    });
}

// Finds the canvas at which counting of stencil masks stops: the first one in the list that
// overrides sorting, or else the last one in the list. Returns null when there is no canvas above.
Transform* MaskQueries::FindSortingRootCanvas(Transform* transform)
{
    Kestro::ListRef<Component*> canvases = ListRecycler<Component*>::Take();
    Canvas().CanvasesInParents(transform->get_gameObject(), canvases);
    Component* found = nullptr;
    for (std::int32_t i = 0; i < canvases.Count(); ++i)
    {
        found = canvases.GetAt(i);
        if (Canvas().CanvasOverrideSorting(found))
            break;
    }
    // Just the list goes back to the pool; found points at the canvas itself and stays usable.
    ListRecycler<Component*>::Give(canvases);
    return found != nullptr ? found->get_transform() : nullptr;
}

// Counts the ancestors that carry a working mask, up to and including stopAfter; the transform's
// own masks do not count. With masks on the parent and the grandparent, and the canvas above them
// as stopAfter, the result is 2. If stopAfter is null, the walk goes on to the top of the
// hierarchy.
std::int32_t MaskQueries::StencilDepthOf(Transform* transform, Transform* stopAfter)
{
    if (transform == stopAfter)
        return 0;
    std::int32_t depth = 0;
    for (Transform* current = transform->get_parent(); current != nullptr; current = current->get_parent())
    {
        Kestro::ArrayRef<Mask*> masks = current->get_gameObject()->GetComponents<Mask>();
        for (std::int32_t i = 0; masks && i < masks.Length(); ++i)
        {
            Mask* mask = masks.GetAt(i);
            Graphic* graphic = Alive(mask) ? mask->get_graphic() : nullptr;
            // A mask counts while both it and its graphic are active, since the graphic is what
            // writes the stencil.
            if (Alive(mask) && mask->IsActiveElement() && Alive(graphic) && graphic->IsActiveElement())
            {
                ++depth;
                // One object adds at most one level, however many masks it carries.
                break;
            }
        }
        // Tested after the masks of this object were counted, so a mask on the stopping canvas
        // itself is included.
        if (OrvexEngine::Object::CompareBaseObjects(current, stopAfter))
            break;
    }
    return depth;
}

// The search runs upward from the target over active objects, so element 0 is the closest mask.
// Returns null when there is none.
RectMask2D* MaskQueries::NearestRectMask(IClipTarget::Calls* target)
{
    Transform* transform = target->get_clipRectTransform();
    Kestro::ArrayRef<RectMask2D*> masks = transform->get_gameObject()->GetComponentsInParent<RectMask2D>(false);
    return masks && masks.Length() > 0 ? masks.GetAt(0) : nullptr;
}

// Replaces the content of the list with the rect masks from this mask upward, the mask itself
// included.
void MaskQueries::CollectRectMasks(RectMask2D* mask, Kestro::ListRef<RectMask2D*> masks)
{
    masks.Clear();
    Kestro::ArrayRef<RectMask2D*> found = mask->get_gameObject()->GetComponentsInParent<RectMask2D>(false);
    for (std::int32_t i = 0; found && i < found.Length(); ++i)
        masks.Add(found.GetAt(i));
}

void ObjectDisposal::DestroyObject(OrvexEngine::Object* object)
{
    if (!Alive(object))
        return;
    if (Application::get_isPlaying())
    {
        // Detaching first takes the object out of its parent's children at once, without relying
        // on when Destroy takes effect.
        if (object->GetClass()->IsSubclassOf(Kestro::ClassOf<GameObject*>()))
            static_cast<GameObject*>(object)->get_transform()->set_parent(nullptr);
        OrvexEngine::Object::Destroy(object);
    }
    else
        OrvexEngine::Object::DestroyImmediate(object);
}

void ObjectDisposal::DestroyObjectNow(OrvexEngine::Object* object)
{
    if (!Alive(object))
        return;
    // The choice depends on running in the editor, whether playing or not, while DestroyObject
    // decides by play mode. In a built player this goes through Destroy.
    if (Application::get_isEditor())
        OrvexEngine::Object::DestroyImmediate(object);
    else
        OrvexEngine::Object::Destroy(object);
}

// --- Mask -------------------------------------------------------------------------------------

Transform* Mask::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = get_transform();
    return m_RectTransform;
}

// Looks the graphic up once and caches it. The result is null both when the object has no graphic
// and when the cached one was destroyed, so callers need just a null test.
Graphic* Mask::get_graphic()
{
    if (m_Graphic == nullptr)
        m_Graphic = get_gameObject()->GetComponent<Graphic>();
    return Alive(m_Graphic) ? m_Graphic : nullptr;
}

void Mask::set_drawMaskGraphic(bool value)
{
    if (m_DrawMaskGraphic == value)
        return;
    m_DrawMaskGraphic = value;
    // The colour mask is part of the stencil variant, so the material has to be built again
    // through AdjustMaterial.
    if (Graphic* graphic = get_graphic())
        graphic->MarkMaterialDirty();
}

bool Mask::AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera)
{
    // An inactive mask hides nothing, so it must not block hits outside its rectangle either.
    if (!IsActiveElement())
        return true;
    return Canvas().RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

// Swaps the graphic's material for one that writes this mask's stencil bits, and gives the
// renderer a second material that takes them out again after the children are drawn. Without a
// live graphic, or while inactive, the base material passes through unchanged.
Material* Mask::AdjustMaterial(Material* baseMaterial)
{
    Graphic* graphic = get_graphic();
    if (graphic == nullptr || !IsActiveElement())
        return baseMaterial;
    Transform* root = MaskQueries::FindSortingRootCanvas(get_transform());
    const std::int32_t depth = MaskQueries::StencilDepthOf(get_transform(), root);
    // Each level uses one bit of an 8-bit stencil buffer. Depth 7 takes the last one, 1 << 7 =
    // 128, with 255 as the full id; depth 8 would need a ninth bit.
    if (depth >= 8)
    {
        Debug::LogErrorWithContext(MaskingText(kTooDeep), get_gameObject());
        return baseMaterial;
    }
    // With the graphic hidden, colour writes are off but the stencil is still written, so the mask
    // works while its own image is not seen.
    const std::int32_t colorMask = m_DrawMaskGraphic ? kColorWriteAll : kColorWriteNone;
    Component* renderer = graphic->get_canvasRenderer();
    if (depth == 0)
    {
        // The outermost mask has no level above to test against, so it writes 1 wherever it draws,
        // and the unmask variant sets those pixels back to 0.
        Material* stencil = StencilMaterialCache::Acquire(baseMaterial, 1, StencilOp::Replace, CompareFunction::Always,
                                                          colorMask, 255, 255);
        // The new variant is acquired before the old one is released. If both are the same, the
        // count goes from 1 to 2 and back to 1; the other order would destroy the variant and
        // build it again.
        StencilMaterialCache::Release(m_StencilMaterial);
        m_StencilMaterial = stencil;
        Material* unmask = StencilMaterialCache::Acquire(baseMaterial, 1, StencilOp::Zero, CompareFunction::Always,
                                                         kColorWriteNone, 255, 255);
        StencilMaterialCache::Release(m_UnmaskMaterial);
        m_UnmaskMaterial = unmask;
    }
    else
    {
        // At depth 2 bit is 4 and bit - 1 is 3. The mask draws where the low two bits equal 3,
        // that is inside both outer masks, and writes 4 | 3 = 7 there.
        const std::int32_t bit = 1 << depth;
        Material* stencil = StencilMaterialCache::Acquire(baseMaterial, bit | (bit - 1), StencilOp::Replace,
                                                          CompareFunction::Equal, colorMask, bit - 1, bit | (bit - 1));
        StencilMaterialCache::Release(m_StencilMaterial);
        m_StencilMaterial = stencil;
        Canvas().RendererSetHasPopInstruction(renderer, true);
        // Undoes the write above. At depth 2 it tests for 3 in the low two bits and writes 3
        // through write mask 7, which clears bit 4 and leaves the outer masks' bits in place.
        Material* unmask =
            StencilMaterialCache::Acquire(baseMaterial, bit - 1, StencilOp::Replace, CompareFunction::Equal,
                                          kColorWriteNone, bit - 1, bit | (bit - 1));
        StencilMaterialCache::Release(m_UnmaskMaterial);
        m_UnmaskMaterial = unmask;
    }
    // One pop material is used, so the count is set to 1 before slot 0 is filled.
    Canvas().RendererSetPopMaterialCount(renderer, 1);
    Canvas().RendererSetPopMaterial(renderer, m_UnmaskMaterial, 0);
    return m_StencilMaterial;
}

// Marks the material dirty so that AdjustMaterial runs with the mask active, then lets the
// graphics below recount their depth, which is now one higher for them if this mask's graphic is
// active.
void Mask::OnEnable()
{
    if (Graphic* graphic = get_graphic())
    {
        Canvas().RendererSetHasPopInstruction(graphic->get_canvasRenderer(), true);
        graphic->MarkMaterialDirty();
    }
    MaskQueries::NotifyStencilMaskChanged(this);
}

void Mask::OnDisable()
{
    if (Graphic* graphic = get_graphic())
    {
        graphic->MarkMaterialDirty();
        // The renderer lets go of the pop material before the releases below, which may destroy
        // it.
        Canvas().RendererSetHasPopInstruction(graphic->get_canvasRenderer(), false);
        Canvas().RendererSetPopMaterialCount(graphic->get_canvasRenderer(), 0);
    }
    StencilMaterialCache::Release(m_StencilMaterial);
    // Cleared so that a later Release from AdjustMaterial cannot give the same reference back
    // twice.
    m_StencilMaterial = nullptr;
    StencilMaterialCache::Release(m_UnmaskMaterial);
    m_UnmaskMaterial = nullptr;
    MaskQueries::NotifyStencilMaskChanged(this);
}

// --- MaskableGraphic --------------------------------------------------------------------------

void MaskableGraphic::set_isMaskable(bool value)
{
    if (m_IsMaskable == value)
        return;
    m_IsMaskable = value;
    // The cached depth depends on this flag: AdjustMaterial uses 0 for a graphic that is not
    // maskable, so it has to be worked out again.
    m_StencilDirty = true;
    MarkMaterialDirty();
}

// Stores the delegate as a plain object in a list made on first use; ApplyCull turns it back into
// a delegate to call it. Adding the same action twice makes it run twice.
void MaskableGraphic::AddCullStateListener(Kestro::DelegateRef<void(bool)> action)
{
    if (!m_CullStateListeners)
        m_CullStateListeners = Kestro::ListRef<Kestro::Object*>::New();
    m_CullStateListeners.Add(action.Get());
}

// Gives the graphic a material that draws where all masks above it have written their bits. The
// depth is cached because finding it walks the hierarchy; whatever changes the masks above must
// set m_StencilDirty first.
Material* MaskableGraphic::AdjustMaterial(Material* baseMaterial)
{
    if (m_StencilDirty)
    {
        Transform* root = MaskQueries::FindSortingRootCanvas(get_transform());
        m_StencilDepth = m_IsMaskable ? MaskQueries::StencilDepthOf(get_transform(), root) : 0;
        m_StencilDirty = false;
    }
    // An object with a Mask is left to Mask::AdjustMaterial, whose variants write the stencil as
    // well as test it.
    if (m_StencilDepth > 0 && get_gameObject()->GetComponent<Mask>() == nullptr)
    {
        // All bits up to the depth must be set: depth 3 gives (1 << 3) - 1 = 7. Keep with write
        // mask 0 leaves the stencil as the masks made it.
        const std::int32_t bits = (1 << m_StencilDepth) - 1;
        Material* variant = StencilMaterialCache::Acquire(baseMaterial, bits, StencilOp::Keep, CompareFunction::Equal,
                                                          kColorWriteAll, bits, 0);
        StencilMaterialCache::Release(m_MaskMaterial);
        m_MaskMaterial = variant;
        return variant;
    }
    return baseMaterial;
}

// Called by the rect mask on each clipping pass. A renderer that has not moved returns early and
// keeps its present cull state.
void MaskableGraphic::CullAgainst(Rect clipRect, bool valid)
{
    if (!Canvas().RendererHasMoved(get_canvasRenderer()))
        return;
    // An invalid clip means that the masks leave no area in common, so the graphic is culled
    // outright. For a valid clip spanning 0 to 100 in x, a graphic at 120 to 150 is culled and one
    // at 90 to 150 is not.
    const bool cull = !valid || !Overlaps(clipRect, get_canvasSpaceRect());
    ApplyCull(cull);
}

void MaskableGraphic::ApplyCull(bool cull)
{
    Component* renderer = get_canvasRenderer();
    // Read before the flag is set, since afterwards the old state is lost. Listeners and the mesh
    // rebuild are triggered just by a real change, not on each pass.
    const bool changed = Canvas().RendererGetCull(renderer) != cull;
    Canvas().RendererSetCull(renderer, cull);
    if (!changed)
        return;
    if (m_CullStateListeners)
        for (std::int32_t i = 0; i < m_CullStateListeners.Count(); ++i)
            Kestro::DelegateRef<void(bool)>::FromObject(m_CullStateListeners.GetAt(i))(cull);
    MarkVerticesDirty();
}

// An invalid rectangle switches clipping off instead of clipping to nothing; hiding the graphic in
// that case is the job of CullAgainst.
void MaskableGraphic::SetClipRectangle(Rect clipRect, bool valid)
{
    if (valid)
        Canvas().RendererEnableRectClipping(get_canvasRenderer(), clipRect);
    else
        Canvas().RendererDisableRectClipping(get_canvasRenderer());
}

// Moves the world corners into the canvas's local space and builds the rectangle from the opposite
// corners 0 and 2. Without a canvas the corners stay in world space. The size is negative when the
// graphic is mirrored, which Overlaps accepts.
Rect MaskableGraphic::get_canvasSpaceRect()
{
    Canvas().WorldCorners(get_rectTransform(), m_Corners);
    if (Component* canvas = get_canvas())
    {
        Transform* space = canvas->get_transform();
        for (Vector3& corner : m_Corners)
            corner = space->InverseTransformPoint(corner);
    }
    return Rect{m_Corners[0].x, m_Corners[0].y, m_Corners[2].x - m_Corners[0].x, m_Corners[2].y - m_Corners[0].y};
}

// Moves the graphic from its old rect mask to the nearest one now. While it is inactive or not
// maskable the new parent is null, so it just leaves the old mask.
void MaskableGraphic::RefreshClipParent()
{
    RectMask2D* parent = m_IsMaskable && IsActiveElement() ? MaskQueries::NearestRectMask(this) : nullptr;
    if (Alive(m_ParentRectMask) && !OrvexEngine::Object::CompareBaseObjects(m_ParentRectMask, parent))
    {
        m_ParentRectMask->RemoveClipTarget(this);
        // The old mask may have culled this graphic and will not visit it again, so the flag is
        // cleared here or the graphic could stay hidden.
        ApplyCull(false);
    }
    // Runs even when the parent is unchanged. AddClipTarget skips the duplicate but still forces
    // the clip rectangle to be passed on.
    if (parent != nullptr)
        parent->AddClipTarget(this);
    m_ParentRectMask = parent;
}

void MaskableGraphic::RefreshStencil()
{
    m_StencilDirty = true;
    MarkMaterialDirty();
}

void MaskableGraphic::OnEnable()
{
    Graphic::OnEnable();
    m_StencilDirty = true;
    RefreshClipParent();
    MarkMaterialDirty();
    // A mask on this object counts as a stencil level just while its graphic is active, so
    // enabling the graphic changes the depth of the masked graphics below.
    if (get_gameObject()->GetComponent<Mask>() != nullptr)
        MaskQueries::NotifyStencilMaskChanged(this);
}

void MaskableGraphic::OnDisable()
{
    Graphic::OnDisable();
    m_StencilDirty = true;
    MarkMaterialDirty();
    RefreshClipParent();
    // Returns the one cache reference this graphic holds; AdjustMaterial acquires a new one when
    // it is enabled again.
    StencilMaterialCache::Release(m_MaskMaterial);
    m_MaskMaterial = nullptr;
    if (get_gameObject()->GetComponent<Mask>() != nullptr)
        MaskQueries::NotifyStencilMaskChanged(this);
}

void MaskableGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    // Nothing is lost by skipping an inactive graphic: OnEnable does the same three steps.
    if (!get_isActiveAndEnabled())
        return;
    m_StencilDirty = true;
    RefreshClipParent();
    MarkMaterialDirty();
}

void MaskableGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    if (!get_isActiveAndEnabled())
        return;
    m_StencilDirty = true;
    RefreshClipParent();
    MarkMaterialDirty();
}

// --- Rect clipping ----------------------------------------------------------------------------

Rect CanvasRectOf(Transform* rectTransform, Component* canvas)
{
    if (canvas == nullptr)
        return Rect{0, 0, 0, 0};
    Vector3 corners[4];
    Canvas().WorldCorners(rectTransform, corners);
    Transform* space = canvas->get_transform();
    for (Vector3& corner : corners)
        corner = space->InverseTransformPoint(corner);
    return Rect{corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

// Each axis keeps the larger minimum and the smaller maximum: x spans 0 to 100 and 60 to 160 give
// xMin 60 and width 40. Rectangles that touch give a zero-sized result at the shared edge, and
// separate ones give all zeros.
Rect ClipMath::IntersectRects(Rect a, Rect b)
{
    const float xMin = std::max(a.m_XMin, b.m_XMin);
    const float xMax = std::min(a.m_XMin + a.m_Width, b.m_XMin + b.m_Width);
    const float yMin = std::max(a.m_YMin, b.m_YMin);
    const float yMax = std::min(a.m_YMin + a.m_Height, b.m_YMin + b.m_Height);
    if (xMin <= xMax && yMin <= yMax)
        return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
    return Rect{0, 0, 0, 0};
}

// Intersects the rectangles of the whole chain; valid is false when the chain is empty or no area
// is left. An empty result cannot grow back, because intersecting a zero width with another
// rectangle gives zero again.
Rect ClipMath::CombineClipRects(Kestro::ListRef<RectMask2D*> masks, bool& valid)
{
    valid = false;
    if (masks.Count() == 0)
        return Rect{0, 0, 0, 0};
    Rect r = masks.GetAt(0)->get_canvasRect();
    for (std::int32_t i = 0; i < masks.Count(); ++i)
        r = IntersectRects(r, masks.GetAt(i)->get_canvasRect());
    if (r.m_Width <= 0 || r.m_Height <= 0)
        return Rect{0, 0, 0, 0};
    valid = true;
    return Rect::MinMaxRect(r.m_XMin, r.m_YMin, r.m_XMin + r.m_Width, r.m_YMin + r.m_Height);
}

void RectMask2D::EnsureLists()
{
    if (!m_ClipTargets)
        m_ClipTargets = Kestro::ListRef<Kestro::Object*>::New();
    if (!m_MaskChain)
        m_MaskChain = Kestro::ListRef<RectMask2D*>::New();
}

Transform* RectMask2D::get_rectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = get_transform();
    return m_RectTransform;
}

// Measured in the space of the last canvas in the list, not the nearest, so that nested masks
// under the same outermost canvas share one space and can be intersected. With no canvas the
// result is all zeros, which makes the clip invalid.
Rect RectMask2D::get_canvasRect()
{
    Kestro::ListRef<Component*> canvases = ListRecycler<Component*>::Take();
    Canvas().CanvasesInParents(get_gameObject(), canvases);
    Component* outermost = canvases.Count() > 0 ? canvases.GetAt(canvases.Count() - 1) : nullptr;
    ListRecycler<Component*>::Give(canvases);
    return CanvasRectOf(get_rectTransform(), outermost);
}

void RectMask2D::AddClipTarget(Kestro::Object* target)
{
    if (target == nullptr)
        return;
    EnsureLists();
    if (m_ClipTargets.IndexOf(target) < 0)
        m_ClipTargets.Add(target);
    // A new target has not received the clip yet, so ApplyClipping must pass it on even though the
    // rectangle itself did not change.
    m_ForceClip = true;
}

void RectMask2D::RemoveClipTarget(Kestro::Object* target)
{
    if (target == nullptr)
        return;
    EnsureLists();
    // Clipping is switched off on the target before it leaves the list, since this mask will not
    // reach it afterwards. This works even for a target that is no longer in the list.
    if (IClipTarget::Calls* calls = Kestro::CallsOf<IClipTarget>(target))
        calls->SetClipRectangle(Rect{0, 0, 0, 0}, false);
    m_ClipTargets.Remove(target);
    m_ForceClip = true;
}

bool RectMask2D::AcceptsRaycastAt(Vector2 screenPoint, Camera* eventCamera)
{
    if (!IsActiveElement())
        return true;
    return Canvas().RectangleContainsScreenPoint(get_rectTransform(), screenPoint, eventCamera);
}

void RectMask2D::ApplyClipping()
{
    EnsureLists();
    // The chain of masks above is collected again just when marked dirty, while the rectangles are
    // read on each pass, so moving or resizing a mask needs no notice.
    if (m_ClipRectsDirty)
    {
        MaskQueries::CollectRectMasks(this, m_MaskChain);
        m_ClipRectsDirty = false;
    }
    bool valid = false;
    const Rect clip = ClipMath::CombineClipRects(m_MaskChain, valid);
    if (!SameRect(clip, m_LastClipRect) || m_ForceClip)
    {
        for (std::int32_t i = 0; i < m_ClipTargets.Count(); ++i)
            if (IClipTarget::Calls* target = Kestro::CallsOf<IClipTarget>(m_ClipTargets.GetAt(i)))
                target->SetClipRectangle(clip, valid);
        m_LastClipRect = clip;
        m_LastClipRectValid = valid;
    }
    // Culling runs on each pass, even when the clip stayed the same, because a target may have
    // moved against it. It uses the stored values, so they are updated first.
    for (std::int32_t i = 0; i < m_ClipTargets.Count(); ++i)
        if (IClipTarget::Calls* target = Kestro::CallsOf<IClipTarget>(m_ClipTargets.GetAt(i)))
            target->CullAgainst(m_LastClipRect, m_LastClipRectValid);
}

void RectMask2D::OnEnable()
{
    // OnDisable empties the chain, so it has to be collected again after enabling.
    m_ClipRectsDirty = true;
    ActiveClippers::Register(this);
    MaskQueries::NotifyRectMaskChanged(this);
}

void RectMask2D::OnDisable()
{
    EnsureLists();
    m_ClipTargets.Clear();
    m_MaskChain.Clear();
    ActiveClippers::Unregister(this);
    // Comes after the lists are emptied. Targets that switch to another parent still get their
    // clipping turned off, because RemoveClipTarget does not depend on the list for that.
    MaskQueries::NotifyRectMaskChanged(this);
}
} // namespace UI
} // namespace OrvexEngine

#ifndef ORVEX_UI_CORE_CLASS
#define ORVEX_UI_CORE_CLASS(Type, Base, name) \
    KESTRO_CLASS(Type, Base, OrvexEngine::EventSystems::kUIImage, OrvexEngine::UI::kUINamespace, name)
#endif

ORVEX_UI_CORE_CLASS(OrvexEngine::UI::IClipTarget, void, "IClipTarget") {}
ORVEX_UI_CORE_CLASS(OrvexEngine::UI::IStencilMaskable, void, "IStencilMaskable") {}

// Acquire writes the numeric values of these operations into the material, so renumbering the enum
// changes what the shader receives. The same holds for CompareFunction.
ORVEX_UI_CORE_CLASS(OrvexEngine::UI::StencilOp, void, "StencilOp")
{
    using OrvexEngine::UI::StencilOp;
    c.Value("Keep", StencilOp::Keep);
    c.Value("Zero", StencilOp::Zero);
    c.Value("Replace", StencilOp::Replace);
}

ORVEX_UI_CORE_CLASS(OrvexEngine::UI::CompareFunction, void, "CompareFunction")
{
    using OrvexEngine::UI::CompareFunction;
    c.Value("Equal", CompareFunction::Equal);
    c.Value("Always", CompareFunction::Always);
}

// One cached variant with the settings that identify it and the number of holders. The cache owns
// the variant; an entry leaves the list when its count reaches 0 or the cache is cleared.
ORVEX_UI_CORE_CLASS(OrvexEngine::UI::StencilMaterialEntry, Kestro::Object, "StencilMaterialEntry")
{
    using OrvexEngine::UI::StencilMaterialEntry;
    c.Field("baseMaterial", &StencilMaterialEntry::m_BaseMaterial);
    c.Field("variant", &StencilMaterialEntry::m_Variant);
    c.Field("refCount", &StencilMaterialEntry::m_RefCount);
    c.Field("stencilId", &StencilMaterialEntry::m_StencilId);
    c.Field("operation", &StencilMaterialEntry::m_Operation);
    c.Field("compare", &StencilMaterialEntry::m_Compare);
    c.Field("readMask", &StencilMaterialEntry::m_ReadMask);
    c.Field("writeMask", &StencilMaterialEntry::m_WriteMask);
    c.Field("alphaClip", &StencilMaterialEntry::m_AlphaClip);
    c.Field("colorMask", &StencilMaterialEntry::m_ColorMask);
}

ORVEX_UI_CORE_CLASS(OrvexEngine::UI::StencilMaterialCache, Kestro::Object, "StencilMaterialCache")
{
    using OrvexEngine::UI::StencilMaterialCache;
    // Abstract and sealed together mark a static class, one that can be neither created nor
    // derived from.
    c.Flags(Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("s_Entries", &StencilMaterialCache::s_Entries, Kestro::kFieldPrivate);
    c.Method<&StencilMaterialCache::Release>("Release");
    c.Method<&StencilMaterialCache::ClearAll>("ClearAll");
}

ORVEX_UI_CORE_CLASS(OrvexEngine::UI::Mask, OrvexEngine::EventSystems::UIElementBehaviour, "Mask")
{
    // Static because its address is handed to the attribute, so the data has to outlive this
    // registration body.
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/Mask", 13};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::Mask;
    using namespace OrvexEngine;
    Kestro::ImplementCalls<UI::IRaycastLocationFilter, Mask>(c);
    Kestro::ImplementCalls<UI::IMaterialAdjuster, Mask>(c);
    // The second attribute lets data saved under the older field name still load, so the string
    // must stay exactly as it is.
    c.Field("m_DrawMaskGraphic", &Mask::m_DrawMaskGraphic, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<SerializeField*>())
        .AddAttribute(Kestro::ClassOf<Serialization::FormerlySerializedAsAttribute*>(), "m_ShowGraphic");
    c.Field("m_RectTransform", &Mask::m_RectTransform, Kestro::kFieldPrivate);
    c.Field("m_Graphic", &Mask::m_Graphic, Kestro::kFieldPrivate);
    // This field and the next each hold one cache reference or a base material, given back when
    // replaced or on disable.
    c.Field("m_StencilMaterial", &Mask::m_StencilMaterial, Kestro::kFieldPrivate);
    c.Field("m_UnmaskMaterial", &Mask::m_UnmaskMaterial, Kestro::kFieldPrivate);
    c.Method<&Mask::get_graphic>("get_graphic");
    c.Method<&Mask::get_drawMaskGraphic>("get_drawMaskGraphic");
    c.Method<&Mask::set_drawMaskGraphic>("set_drawMaskGraphic");
}

ORVEX_UI_CORE_CLASS(OrvexEngine::UI::MaskableGraphic, OrvexEngine::UI::Graphic, "MaskableGraphic")
{
    using OrvexEngine::UI::MaskableGraphic;
    using namespace OrvexEngine;
    c.Flags(Kestro::kClassAbstract);
    Kestro::ImplementCalls<UI::IClipTarget, MaskableGraphic>(c);
    Kestro::ImplementCalls<UI::IStencilMaskable, MaskableGraphic>(c);
    Kestro::ImplementCalls<UI::IMaterialAdjuster, MaskableGraphic>(c);
    c.Field("m_IsMaskable", &MaskableGraphic::m_IsMaskable, Kestro::kFieldPrivate)
        .AddAttribute(Kestro::ClassOf<SerializeField*>());
    c.Field("m_StencilDirty", &MaskableGraphic::m_StencilDirty, Kestro::kFieldFamily);
    // Meaningful just while m_StencilDirty is false.
    c.Field("m_StencilDepth", &MaskableGraphic::m_StencilDepth, Kestro::kFieldFamily);
    c.Field("m_MaskMaterial", &MaskableGraphic::m_MaskMaterial, Kestro::kFieldFamily);
    // The mask whose target list this graphic has joined; RefreshClipParent needs it to leave that
    // list.
    c.Field("m_ParentRectMask", &MaskableGraphic::m_ParentRectMask, Kestro::kFieldPrivate);
    c.Field("m_CullStateListeners", &MaskableGraphic::m_CullStateListeners, Kestro::kFieldPrivate);
    c.Method<&MaskableGraphic::get_isMaskable>("get_isMaskable");
    c.Method<&MaskableGraphic::set_isMaskable>("set_isMaskable");
    c.Method<&MaskableGraphic::RefreshStencil>("RefreshStencil", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

ORVEX_UI_CORE_CLASS(OrvexEngine::UI::RectMask2D, OrvexEngine::EventSystems::UIElementBehaviour, "RectMask2D")
{
    static const OrvexEngine::ComponentMenuPath s_Menu{"UI/2D Rect Mask", 13};
    c.Attribute<OrvexEngine::ComponentMenuPathAttribute>(&s_Menu);
    using OrvexEngine::UI::RectMask2D;
    using namespace OrvexEngine;
    Kestro::ImplementCalls<UI::IClipRegion, RectMask2D>(c);
    Kestro::ImplementCalls<UI::IRaycastLocationFilter, RectMask2D>(c);
    c.Field("m_RectTransform", &RectMask2D::m_RectTransform, Kestro::kFieldPrivate);
    c.Field("m_ClipTargets", &RectMask2D::m_ClipTargets, Kestro::kFieldPrivate);
    c.Field("m_ClipRectsDirty", &RectMask2D::m_ClipRectsDirty, Kestro::kFieldPrivate);
    c.Field("m_MaskChain", &RectMask2D::m_MaskChain, Kestro::kFieldPrivate);
    c.Field("m_LastClipRect", &RectMask2D::m_LastClipRect, Kestro::kFieldPrivate);
    // Stored with the rectangle because all zeros alone would not tell a target to cull itself.
    c.Field("m_LastClipRectValid", &RectMask2D::m_LastClipRectValid, Kestro::kFieldPrivate);
    c.Field("m_ForceClip", &RectMask2D::m_ForceClip, Kestro::kFieldPrivate);
    c.Method<&RectMask2D::get_canvasRect>("get_canvasRect");
    c.Method<&RectMask2D::AddClipTarget>("AddClipTarget");
    c.Method<&RectMask2D::RemoveClipTarget>("RemoveClipTarget");
}
