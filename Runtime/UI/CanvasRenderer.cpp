/*
 * Holds what one canvas element draws and copies it into the instructions its canvas batches from.
 * Setters store the new value, collect dirty bits and report the renderer to the canvas manager;
 * SyncToInstructions later moves just the dirty parts into the main instruction and, if there is
 * one, the pop instruction. Changes to the tree take another path: they flag the canvases
 * concerned as having a changed hierarchy, and AttachToCanvas then registers the renderer and
 * marks it dirty. The main handle tells whether the renderer is registered, and its owner may
 * still be the old canvas while m_Canvas already names a new one or none.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/Geometry/AABBUtility.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_CLASS(CanvasRenderer, UI::CanvasRenderer, &UI::CanvasRenderer::InitializeClass, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(UI::CanvasRenderer)

namespace CanvasRendererDetail
{
const char* const kMaterialIndexOutOfBounds = "Failed setting material. Index is out of bounds.";

// The bits that re-batch only together with the rebatch bit.
constexpr UInt16 kMoveBits =
    UI::CanvasRenderer::kDirtyWorldBounds | UI::CanvasRenderer::kDirtyTransform | UI::CanvasRenderer::kDirtyClipping;

// A submesh is drawn only if it has a material slot: 3 submeshes with 1 material give 1, and 1
// submesh with 3 materials gives 1 as well.
SInt32 DrawnSubMeshCount(size_t subMeshes, size_t materials)
{
    return SInt32(std::min({subMeshes, materials, size_t(kCanvasMaxSubMeshes)}));
}

// Marks the hierarchy flag of the canvas's ancestors from its parent on, stopping after the first
// whose instruction list is not empty.
void MarkAncestorCanvases(UI::Canvas* canvas)
{
    // The given canvas itself is not marked, so callers flag it separately. A null canvas marks
    // nothing.
    for (UI::Canvas* ancestor = canvas != nullptr ? canvas->GetParentCanvas() : nullptr; ancestor != nullptr;
         ancestor = ancestor->GetParentCanvas())
    {
        ancestor->GetCanvasData().MarkFlags(CanvasData::kHierarchyChanged);
        // Tested after marking, so the canvas that ends the walk is flagged too.
        if (!ancestor->GetCanvasData().GetInstructions().empty())
            break;
    }
}
} // namespace CanvasRendererDetail

// Compares the exact class, so a null texture or one of another class, such as a render texture,
// counts as not alpha-only. The check is also what makes the cast below valid.
bool IsAlphaOnlyTexture(const Texture* texture)
{
    if (texture == nullptr || texture->GetClassID() != ClassID(Texture2D))
        return false;
    return static_cast<const Texture2D*>(texture)->GetTextureFormat() == kTexFormatAlpha8;
}

namespace UI
{
// Starts with no dirty bits and no canvas, so nothing is synchronised until a setter, a message or
// AttachToCanvas marks it.
CanvasRenderer::CanvasRenderer(MemoryLabel label)
    : Orvex::Component(label), m_Color(1.0F, 1.0F, 1.0F, 1.0F), m_MeshData(nullptr), m_SubMeshes(kMemRenderer),
      m_Materials(kMemRenderer), m_PopMaterials(kMemRenderer), m_TextureID(0), m_TextureInfo{0.0F, 0.0F, 0.0F, 0.0F},
      m_AlphaOnlyTexture(0), m_DirtyFlags(0), m_Cull(0), m_RectClipping(0), m_ClipRect(), m_HasPopInstruction(0),
      m_Canvas(nullptr), m_VertexCount(0), m_IndexCount(0), m_CanvasMoved(0)
{
}

CanvasRenderer::~CanvasRenderer()
{
    ThreadSharedObject::Release(m_MeshData, kMemVertexData);
}

void CanvasRenderer::InitializeClass()
{
    RegisterMessageHandler(ClassID(CanvasRenderer), kOnTransformChanged, &CanvasRenderer::OnTransformChangedMessage,
                           kIntMessageParameter);
    RegisterMessageHandler(ClassID(CanvasRenderer), kOnCanvasGroupChanged, &CanvasRenderer::OnCanvasGroupChangedMessage,
                           kNoMessageParameter);
    RegisterMessageHandler(ClassID(CanvasRenderer), kOnCanvasHierarchyChanged,
                           &CanvasRenderer::OnCanvasHierarchyChangedMessage, kNoMessageParameter);
}

// Bits add up until SyncToInstructions takes them. They are kept even when there is no manager to
// tell.
void CanvasRenderer::MarkDirty(UInt16 bits)
{
    m_DirtyFlags = UInt16(m_DirtyFlags | bits);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkDirty(m_Canvas, this);
}

void CanvasRenderer::SetColor(const ColorRGBA& color)
{
    if (color != m_Color)
        m_Color = color;
    // Despite the rebatch bit, a change of colour alone does not re-batch: SyncToInstructions
    // takes its colour-only exit.
    MarkDirty(kDirtyColor | kDirtyRebatch);
}

// Holds its own reference to the shared mesh data and a copy of the submesh list, and gives up the
// previous reference first. A null mesh leaves the renderer without submeshes, so nothing is
// drawn.
void CanvasRenderer::SetMesh(Mesh* mesh)
{
    ThreadSharedObject::Release(m_MeshData, kMemVertexData);
    m_MeshData = nullptr;
    m_SubMeshes.clear();
    m_LocalBounds = MinMaxAABB();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetLocalAABB();
        m_LocalBounds = bounds.ToMinMaxAABB();
        m_SubMeshes.assign(m_MeshData->subMeshes.begin(), m_MeshData->subMeshes.end());
        // The list keeps the extra entries; the methods that read it cap it at
        // kCanvasMaxSubMeshes, so the instruction's fixed array is not overrun.
        if (m_SubMeshes.size() > size_t(kCanvasMaxSubMeshes))
            WarningString(FormatString("Mesh has more than the %d submeshes. Extra submeshes will be ignored.",
                                       kCanvasMaxSubMeshes));
    }
    MarkDirty(kDirtyMesh | kDirtyLocalBounds | kDirtyWorldBounds | kDirtyRebatch);
}

// Serves both the main and the pop list. A negative count is taken as 0, and added slots hold 0,
// the ID that stands for no material.
void CanvasRenderer::SetMaterialCountIn(dynamic_array<SInt32>& list, int count)
{
    count = std::max(count, 0);
    if (size_t(count) == list.size())
        return;
    list.resize(size_t(count), 0);
    MarkDirty(kDirtyMaterials | kDirtyRebatch);
}

// The slot must already exist, so the count is set before the material: after a count of 1 only
// index 0 is accepted. Any other index logs an error and changes nothing.
void CanvasRenderer::SetMaterialIn(dynamic_array<SInt32>& list, SInt32 materialInstanceID, int index)
{
    if (index < 0 || size_t(index) >= list.size())
    {
        ErrorString(CanvasRendererDetail::kMaterialIndexOutOfBounds);
        return;
    }
    if (list[index] == materialInstanceID)
        return;
    list[index] = materialInstanceID;
    MarkDirty(kDirtyMaterials | kDirtyRebatch);
}

void CanvasRenderer::SetMaterialCount(int count)
{
    SetMaterialCountIn(m_Materials, count);
}

void CanvasRenderer::SetMaterial(Orvex::Material* material, int index)
{
    SetMaterialIn(m_Materials, material != nullptr ? material->GetInstanceID() : 0, index);
}

void CanvasRenderer::SetMaterial(SInt32 materialInstanceID, int index)
{
    SetMaterialIn(m_Materials, materialInstanceID, index);
}

// An index outside the list reads as 0, just like an empty slot, and logs nothing.
SInt32 CanvasRenderer::GetMaterial(int index) const
{
    return index >= 0 && size_t(index) < m_Materials.size() ? m_Materials[index] : 0;
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    SetMaterialCountIn(m_PopMaterials, count);
}

void CanvasRenderer::SetPopMaterial(Orvex::Material* material, int index)
{
    SetMaterialIn(m_PopMaterials, material != nullptr ? material->GetInstanceID() : 0, index);
}

void CanvasRenderer::SetPopMaterial(SInt32 materialInstanceID, int index)
{
    SetMaterialIn(m_PopMaterials, materialInstanceID, index);
}

SInt32 CanvasRenderer::GetPopMaterial(int index) const
{
    return index >= 0 && size_t(index) < m_PopMaterials.size() ? m_PopMaterials[index] : 0;
}

// Keeps the texture's ID and a few values instead of a pointer, so the renderer does not depend on
// the texture's lifetime. Null becomes ID 0 with zeroed info.
void CanvasRenderer::SetTexture(Texture* texture)
{
    const SInt32 textureID = texture != nullptr ? SInt32(texture->GetTextureID()) : 0;
    const UInt8 alphaOnly = IsAlphaOnlyTexture(texture) ? 1 : 0;
    const bool changed = textureID != m_TextureID || alphaOnly != m_AlphaOnlyTexture;
    m_TextureID = textureID;
    m_AlphaOnlyTexture = alphaOnly;
    m_TextureInfo[0] = texture != nullptr ? texture->GetTexelSizeX() : 0.0F;
    m_TextureInfo[1] = texture != nullptr ? texture->GetTexelSizeY() : 0.0F;
    m_TextureInfo[2] = texture != nullptr ? float(texture->GetGLWidth()) : 0.0F;
    m_TextureInfo[3] = texture != nullptr ? float(texture->GetGLHeight()) : 0.0F;
    if (changed)
        MarkDirty(kDirtyMaterials | kDirtyRebatch);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // The rectangle is compared only while clipping is on. DisableRectClipping leaves m_ClipRect
    // as it was, so switching clipping on again with the same rectangle must still mark the
    // renderer.
    if (m_RectClipping && m_ClipRect == rect)
        return;
    m_RectClipping = 1;
    m_ClipRect = rect;
    MarkDirty(kDirtyClipping | kDirtyRebatch);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_RectClipping)
        return;
    m_RectClipping = 0;
    MarkDirty(kDirtyClipping | kDirtyRebatch);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (UInt8(cull) == m_Cull)
        return;
    m_Cull = cull ? 1 : 0;
    MarkDirty(kDirtyCull | kDirtyRebatch);
}

// Changes how many instructions the renderer needs, which a dirty bit cannot express, so the
// canvas is told that its hierarchy changed. Without a canvas the flag is just stored.
void CanvasRenderer::SetHasPopInstruction(bool pop)
{
    if (UInt8(pop) == m_HasPopInstruction)
        return;
    m_HasPopInstruction = pop ? 1 : 0;
    if (m_Canvas != nullptr)
        m_Canvas->GetCanvasData().MarkFlags(CanvasData::kHierarchyChanged);
}

// Resets the mesh, colour, materials and texture. Culling, rect clipping and the pop flag stay as
// they are.
void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    m_Color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    m_Materials.clear();
    m_PopMaterials.clear();
    SetTexture(nullptr);
    MarkDirty(0xc6d);
}

// The depth is valid only while registered; -1 stands for not drawn by a canvas.
SInt32 CanvasRenderer::GetAbsoluteDepth() const
{
    return m_MainHandle.IsRegistered() ? m_MainHandle.absoluteDepth : -1;
}

// Reads the pending bits, so it has to be asked before SyncToInstructions clears them.
bool CanvasRenderer::HasMoved() const
{
    return (m_DirtyFlags & (kDirtyWorldBounds | kDirtyTransform | kDirtyLocalBounds | kDirtyForce)) != 0;
}

// Registers one handle per call, the main or the pop one; the canvas must not be null.
void CanvasRenderer::AttachToCanvas(Canvas* canvas, bool pop)
{
    m_Canvas = canvas;
    canvas->GetCanvasData().Register(pop ? m_PopHandle : m_MainHandle);
    // UpdateCanvasTotals adds only the difference to these counts. Starting from zero makes its
    // next run add the full amount to the new canvas instead of a difference against the old one.
    m_VertexCount = 0;
    m_IndexCount = 0;
    MarkDirty(0xbff);
}

// Adds the change since the last call to the canvas's totals, so the main handle must be
// registered. A quad of 4 vertices and 6 indices that gains a pop instruction goes to 8 and 12 and
// adds 4 and 6; culling it then takes 8 and 12 away.
void CanvasRenderer::UpdateCanvasTotals()
{
    SInt32 vertices = 0;
    SInt32 indices = 0;
    if (!m_Cull)
    {
        const size_t drawn = std::min(m_SubMeshes.size(), size_t(kCanvasMaxSubMeshes));
        for (size_t i = 0; i < drawn; ++i)
        {
            vertices += SInt32(m_SubMeshes[i].vertexCount);
            indices += SInt32(m_SubMeshes[i].indexCount);
        }
        if (m_HasPopInstruction)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    CanvasData& data = *m_MainHandle.owner;
    data.vertexTotal += vertices - m_VertexCount;
    data.indexTotal += indices - m_IndexCount;
    m_VertexCount = vertices;
    m_IndexCount = indices;
}

// Copies the parts named by the bits into one instruction; main and pop differ only in their
// material list. The order matters: the canvas bounds are computed from the matrix and local
// bounds stored in the instruction, so those are written first.
void CanvasRenderer::SyncInstruction(CanvasInstruction& instruction, bool pop, UInt16 bits)
{
    const dynamic_array<SInt32>& materials = pop ? m_PopMaterials : m_Materials;
    const SInt32 count = CanvasRendererDetail::DrawnSubMeshCount(m_SubMeshes.size(), materials.size());
    if (bits & kDirtyTransform)
    {
        Matrix4x4f localToWorld;
        GetGameObject().QueryTransform()->GetLocalToWorldMatrix(localToWorld);
        // The result maps the mesh into the canvas's space, not the world's, so it stays valid
        // when the canvas moves as a whole.
        MultiplyMatrices3x4(m_MainHandle.owner->canvasMatrix, localToWorld, instruction.matrix);
    }
    if (bits & kDirtyCull)
        instruction.culled = m_Cull;
    if (bits & kDirtyMesh)
    {
        // The instruction owns a reference of its own, so its mesh data survives a later SetMesh
        // on the renderer until the next sync.
        if (m_MeshData != nullptr)
            m_MeshData->Retain();
        ReleaseInstructionMeshData(instruction);
        instruction.meshData = m_MeshData;
        const size_t copies = std::min(m_SubMeshes.size(), size_t(kCanvasMaxSubMeshes));
        for (size_t i = 0; i < copies; ++i)
            instruction.subMeshes[i] = m_SubMeshes[i];
        // Also set with the materials below, because the count is the smaller of submeshes and
        // materials and either may change alone.
        instruction.count = count;
    }
    if (bits & kDirtyLocalBounds)
        instruction.localBounds = m_LocalBounds;
    if (bits & kDirtyWorldBounds)
    {
        MinMaxAABB bounds;
        if (instruction.localBounds.IsValid())
            TransformMinMaxAABB(instruction.localBounds, instruction.matrix, bounds);
        instruction.canvasBounds = bounds;
        const Vector3f& min = bounds.m_Min;
        const Vector3f& max = bounds.m_Max;
        // Storing the maxima negated turns an overlap test into four comparisons in one direction:
        // each number of one box's rectA must be at most its partner in the other's rectB. For x
        // ranges 0..10 and 5..15 that is 0 <= 15 and -10 <= -5, so they overlap.
        const float rectA[4] = {min.x, min.y, -max.x, -max.y};
        const float rectB[4] = {max.x, max.y, -min.x, -min.y};
        std::copy(rectA, rectA + 4, instruction.rectA);
        std::copy(rectB, rectB + 4, instruction.rectB);
        // Flat means lying in the canvas plane within 0.001, not merely planar: an untilted quad
        // at z = 0.5 is not flat.
        instruction.flat = std::fabs(min.z) <= 0.001F && std::fabs(max.z) <= 0.001F ? 1 : 0;
    }
    if (bits & kDirtyClipping)
    {
        instruction.clipEnabled = m_RectClipping;
        instruction.clipRect[0] = m_ClipRect.x;
        instruction.clipRect[1] = m_ClipRect.y;
        instruction.clipRect[2] = m_ClipRect.width;
        instruction.clipRect[3] = m_ClipRect.height;
    }
    if (bits & kDirtyColor)
        instruction.color = m_Color;
    if (bits & kDirtyAlpha)
    {
        Transform* canvasTransform = m_Canvas != nullptr ? m_Canvas->GetGameObject().QueryTransform() : nullptr;
        // The alpha inherited from canvas groups is stored apart from the renderer's own colour,
        // so either can be refreshed without the other.
        instruction.inheritedAlpha = ComputeCanvasGroupAlpha(GetGameObject().QueryTransform(), canvasTransform, 1.0F);
    }
    if (bits & kDirtyMaterials)
    {
        const size_t ids = std::min(materials.size(), size_t(kCanvasMaxSubMeshes));
        for (size_t i = 0; i < ids; ++i)
            instruction.materialIDs[i] = materials[i];
        instruction.count = count;
        instruction.textureID = m_TextureID;
        std::copy(m_TextureInfo, m_TextureInfo + 4, instruction.textureInfo);
        instruction.alphaOnlyTexture = m_AlphaOnlyTexture;
    }
}

// Does nothing unless registered and dirty. An inactive object keeps its bits for later, unless
// kDirtyForce asks for the copy anyway.
void CanvasRenderer::SyncToInstructions()
{
    if (!m_MainHandle.IsRegistered() || m_DirtyFlags == 0)
        return;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || (!gameObject->IsActiveInHierarchy() && (m_DirtyFlags & kDirtyForce) == 0))
        return;
    const UInt16 bits = m_DirtyFlags;
    m_DirtyFlags = 0;
    // Only culling and the mesh affect the vertex and index totals.
    if (bits & (kDirtyCull | kDirtyMesh))
        UpdateCanvasTotals();
    CanvasData& data = *m_MainHandle.owner;
    SyncInstruction(data.GetInstruction(m_MainHandle), false, bits);
    if (m_PopHandle.IsRegistered())
        SyncInstruction(m_PopHandle.owner->GetInstruction(m_PopHandle), true, bits);

    // Everything but a move re-batches; a move only with the rebatch bit. A change of colour or
    // inherited alpha alone changes neither the depth order nor the draw calls, so the canvas is
    // told which instructions need their colours refreshed.
    const UInt16 colorBits = kDirtyColor | kDirtyAlpha;
    // For SetColor the bits are colour and rebatch, so only the colours are refreshed. Colour
    // together with a mesh change fails the second test and goes on to the re-batch check.
    if ((bits & colorBits) != 0 && (bits & ~(colorBits | kDirtyForce | kDirtyRebatch)) == 0)
    {
        data.MarkColorChanged(m_MainHandle.instructionIndex);
        if (m_PopHandle.IsRegistered())
            m_PopHandle.owner->MarkColorChanged(m_PopHandle.instructionIndex);
        return;
    }
    // Colour bits are not excluded here, so a colour change combined with a move does re-batch. A
    // move alone arrives without the rebatch bit when OnTransformChanged finds that the whole
    // canvas moved.
    const UInt16 alwaysRebatch = UInt16(~(kDirtyForce | kDirtyRebatch | CanvasRendererDetail::kMoveBits));
    if ((bits & alwaysRebatch) != 0 || ((bits & kDirtyRebatch) && (bits & CanvasRendererDetail::kMoveBits)))
        data.MarkFlags(CanvasData::kRebatchNeeded);
}

// The search starts at the renderer's own object, so a canvas beside it wins over one further up;
// null means it is under no canvas.
Canvas* CanvasRenderer::FindCanvas() const
{
    for (Transform* transform = GetGameObject().QueryTransform(); transform != nullptr;
         transform = transform->GetParent())
    {
        if (Orvex::GameObject* gameObject = transform->GetGameObjectPtr())
        {
            if (Orvex::Component* canvas = gameObject->QueryComponentExact(ClassID(Canvas)))
                return static_cast<Canvas*>(canvas);
        }
    }
    return nullptr;
}

// Both the canvas gained and the one left must rebuild their lists. The old one is reached through
// the main handle, which still points to it at this moment.
void CanvasRenderer::MarkCanvasesForNewParent(Canvas* found)
{
    if (found != nullptr)
    {
        found->GetCanvasData().MarkFlags(CanvasData::kHierarchyChanged);
        if (m_MainHandle.IsRegistered() && m_MainHandle.owner != &found->GetCanvasData())
            m_MainHandle.owner->MarkFlags(CanvasData::kHierarchyChanged);
        CanvasRendererDetail::MarkAncestorCanvases(found);
    }
    else if (m_MainHandle.IsRegistered())
    {
        m_MainHandle.owner->MarkFlags(CanvasData::kHierarchyChanged);
    }
}

void CanvasRenderer::OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(data.GetInt());
}

void CanvasRenderer::OnTransformChanged(int mask)
{
    // The flag covers a single transform message and is cleared by it, whichever way the message
    // is then handled.
    if (m_CanvasMoved)
    {
        m_CanvasMoved = 0;
        // The whole canvas moved: the renderer did not move relative to it.
        if ((mask & kTransformInheritedChange) &&
            (m_Canvas == nullptr || m_Canvas->GetRenderMode() == Canvas::kWorldSpace || !m_Canvas->GetPixelPerfect()))
        {
            // The rebatch bit is left out, so the instruction is refreshed while the batches stay.
            MarkDirty(kDirtyWorldBounds | kDirtyTransform | kDirtyClipping);
            return;
        }
    }
    bool markMove = true;
    if (mask & kTransformParentChanged)
    {
        const bool hadCanvasOrRegistration = m_Canvas != nullptr || m_MainHandle.IsRegistered();
        // Must come before m_Canvas is replaced, because the manager is given the canvas together
        // with the renderer.
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->Unmark(m_Canvas, this);
        Canvas* found = FindCanvas();
        MarkCanvasesForNewParent(found);
        m_Canvas = found;
        // With an earlier canvas or registration the hierarchy flags already lead to new work, so
        // no move is marked; a renderer that had neither is marked here.
        markMove = !hadCanvasOrRegistration;
    }
    if ((mask & kTransformSiblingOrderChanged) && m_MainHandle.IsRegistered())
    {
        // A new sibling order changes the drawing order, which takes a rebuild of the canvas's
        // list rather than a refreshed matrix.
        m_MainHandle.owner->MarkFlags(CanvasData::kHierarchyChanged);
        markMove = false;
    }
    if ((mask & kTransformValuesChanged) && m_Canvas != nullptr && m_Canvas->GetRenderMode() != Canvas::kWorldSpace &&
        m_Canvas->GetPixelPerfect())
    {
        // On a pixel-perfect screen canvas a change of transform values also alters how the
        // rectangle falls on the pixels, so the object's components are told as if its size had
        // changed.
        MessageData none;
        GetGameObject().SendMessage(kOnRectTransformDimensionsChange, none);
    }
    if (markMove)
        MarkDirty(kDirtyWorldBounds | kDirtyTransform | kDirtyClipping | kDirtyRebatch);
}

void CanvasRenderer::OnCanvasGroupChangedMessage(Object* receiver, int, MessageData&)
{
    // Ends in the colour-only exit of SyncToInstructions, so fading a group does not re-batch.
    static_cast<CanvasRenderer*>(receiver)->MarkDirty(kDirtyAlpha | kDirtyRebatch);
}

void CanvasRenderer::OnCanvasHierarchyChangedMessage(Object* receiver, int, MessageData&)
{
    CanvasRenderer& renderer = *static_cast<CanvasRenderer*>(receiver);
    // The walk starts from m_Canvas, so it has to run before the pointer is dropped.
    CanvasRendererDetail::MarkAncestorCanvases(renderer.m_Canvas);
    renderer.m_Canvas = nullptr;
}

void CanvasRenderer::PostLoad(int mode)
{
    Super::PostLoad(mode);
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    // Only flags the canvases; m_Canvas stays unset until AttachToCanvas. A registered renderer is
    // skipped because CheckConsistency does the flagging for it.
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && (mode & 1) == 0 && !m_MainHandle.IsRegistered())
        MarkCanvasesForNewParent(FindCanvas());
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainHandle.IsRegistered())
        m_MainHandle.owner->MarkFlags(CanvasData::kHierarchyChanged);
}

void CanvasRenderer::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    // Unregistering comes first, while the handles still name their owners.
    if (m_MainHandle.IsRegistered())
        m_MainHandle.owner->Unregister(m_MainHandle);
    if (m_PopHandle.IsRegistered())
        m_PopHandle.owner->Unregister(m_PopHandle);
    // Clear marks the renderer dirty and so reports it to the manager again. Unmark therefore has
    // to come last, or the manager would keep a pointer to a destroyed renderer.
    Clear();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->Unmark(m_Canvas, this);
}
} // namespace UI
