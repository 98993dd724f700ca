#pragma once
// UI::CanvasRenderer (class 222): the component through which a UI graphic hands its geometry to
// its canvas: a mesh, up to eight materials (and as many pop materials for masks), a texture, a
// colour, an optional clip rectangle and a cull flag. It draws nothing itself. Setters record what
// changed as dirty bits and register the renderer with the canvas manager; once per frame, before
// the canvas re-batches, SyncToInstructions copies the changed parts into the renderer's
// instructions and marks the canvas for re-batching where the change needs it.
//
//   renderer->SetMesh(mesh);
//   renderer->SetMaterialCount(1);
//   renderer->SetMaterial(material, 0);
//   renderer->SetColor(ColorRGBA(1, 1, 1, 0.5F));   // marks colour | rebatch
//
// Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/GameObject/Component.h"
#include "Runtime/UI/CanvasBatchRecords.h"

class Mesh;
class Texture;
namespace Orvex
{
class Material;
}

namespace UI
{
class Canvas;

class CanvasRenderer : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(CanvasRenderer, Orvex::Component)
    ORVEX_DECLARE_SERIALIZE

public:
    // The dirty bits and what each refreshes in the instructions.
    enum DirtyBits : UInt16
    {
        kDirtyWorldBounds = 0x001, // canvas bounds, rectangles, flat flag
        kDirtyTransform = 0x002,   // matrix
        kDirtyLocalBounds = 0x004,
        kDirtyMaterials = 0x008, // material ids, count, texture
        kDirtyClipping = 0x010,
        kDirtyMesh = 0x020, // mesh data, sub-meshes, count, canvas totals
        kDirtyColor = 0x040,
        kDirtyAlpha = 0x080, // inherited canvas-group alpha
        kDirtyAttach = 0x100,
        kDirtyCull = 0x200,
        // Process the bits even while the game object is inactive.
        kDirtyForce = 0x400,
        // Also re-batch for world bounds, transform and clipping.
        kDirtyRebatch = 0x800,
    };

    explicit CanvasRenderer(MemoryLabel label);
    ~CanvasRenderer() override;

    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    void CheckConsistency() override;

    // Stores the colour when it differs; re-batches in every case.
    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    // Takes a reference to the mesh's shared data and copies its sub-mesh table (null drops them).
    void SetMesh(Mesh* mesh);
    void SetMaterialCount(int count);
    int GetMaterialCount() const { return int(m_Materials.size()); }
    // An index outside [0, count) logs an error and changes nothing.
    void SetMaterial(Orvex::Material* material, int index);
    void SetMaterial(SInt32 materialInstanceID, int index);
    SInt32 GetMaterial(int index) const;
    void SetPopMaterialCount(int count);
    int GetPopMaterialCount() const { return int(m_PopMaterials.size()); }
    void SetPopMaterial(Orvex::Material* material, int index);
    void SetPopMaterial(SInt32 materialInstanceID, int index);
    SInt32 GetPopMaterial(int index) const;
    // Reads the texture's device id, texel size, size and alpha-only state; re-batches only when
    // the id or the alpha-only state changed.
    void SetTexture(Texture* texture);
    void EnableRectClipping(const Rectf& rect);
    void DisableRectClipping();
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull != 0; }
    void SetHasPopInstruction(bool pop);
    bool GetHasPopInstruction() const { return m_HasPopInstruction != 0; }
    // No mesh, white, no materials, no texture; marks everything the instructions hold.
    void Clear();

    // The drawing position under the sorting root, -1 while not registered.
    SInt32 GetAbsoluteDepth() const;
    // Bits of a move (world bounds, transform, local bounds or force) are pending.
    bool HasMoved() const;

    // Sets the canvas and registers the main (pop false) or pop instruction in its data.
    void AttachToCanvas(Canvas* canvas, bool pop);
    // Copies the pending changes into the instructions (the canvas manager calls it).
    void SyncToInstructions();

    Canvas* GetCanvas() const { return m_Canvas; }
    UInt16 GetDirtyFlags() const { return m_DirtyFlags; }
    void SetCanvasMoved() { m_CanvasMoved = 1; }
    const CanvasInstructionHandle& GetMainHandle() const { return m_MainHandle; }
    const CanvasInstructionHandle& GetPopHandle() const { return m_PopHandle; }
    SInt32 GetRecordedVertexCount() const { return m_VertexCount; }
    SInt32 GetRecordedIndexCount() const { return m_IndexCount; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

    static void InitializeClass();

private:
    static void OnTransformChangedMessage(Object* receiver, int messageID, MessageData& data);
    static void OnCanvasGroupChangedMessage(Object* receiver, int messageID, MessageData& data);
    static void OnCanvasHierarchyChangedMessage(Object* receiver, int messageID, MessageData& data);
    void OnTransformChanged(int mask);

    void MarkDirty(UInt16 bits);
    void SetMaterialIn(dynamic_array<SInt32>& list, SInt32 materialInstanceID, int index);
    void SetMaterialCountIn(dynamic_array<SInt32>& list, int count);
    // The canvas on the game object or its nearest ancestor, null without one.
    Canvas* FindCanvas() const;
    // After a re-parenting or a load: marks the canvases that must rebuild their lists.
    void MarkCanvasesForNewParent(Canvas* found);
    void UpdateCanvasTotals();
    void SyncInstruction(CanvasInstruction& instruction, bool pop, UInt16 bits);

    ColorRGBA m_Color;
    SharedMeshData* m_MeshData;
    MinMaxAABB m_LocalBounds;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<SInt32> m_Materials;
    dynamic_array<SInt32> m_PopMaterials;
    SInt32 m_TextureID;
    float m_TextureInfo[4];
    UInt8 m_AlphaOnlyTexture;
    UInt16 m_DirtyFlags;
    UInt8 m_Cull;
    UInt8 m_RectClipping;
    Rectf m_ClipRect;
    UInt8 m_HasPopInstruction;
    Canvas* m_Canvas;
    SInt32 m_VertexCount;
    SInt32 m_IndexCount;
    UInt8 m_CanvasMoved;
    CanvasInstructionHandle m_MainHandle;
    CanvasInstructionHandle m_PopHandle;
};
} // namespace UI

// A Texture2D (exactly) whose pixels hold alpha only.
bool IsAlphaOnlyTexture(const Texture* texture);
