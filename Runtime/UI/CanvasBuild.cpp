#include "Runtime/UI/CanvasBuild.h"

#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/UI/CanvasBatching.h"

#include <algorithm>
#include <cmath>

void MarkLiveCanvasMaterials(CanvasInstruction* instructions, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        CanvasInstruction& instruction = instructions[i];
        UInt8 live = 0;
        for (int k = 0; k < instruction.count && k < kCanvasMaxSubMeshes; ++k)
        {
            const SInt32 id = instruction.materialIDs[k];
            if (id != 0 && Object::IDToPointer(id) != nullptr)
                live = UInt8(live | (1u << k));
        }
        instruction.liveMaterials = live;
    }
}

void FillCanvasElement(CanvasElement& element, const CanvasInstruction& instruction, int subMesh, bool cullEmptyRects)
{
    const bool inRange = subMesh >= 0 && subMesh < instruction.count;
    element.nestedCanvas = instruction.nestedCanvas;
    element.materialID = inRange ? instruction.materialIDs[subMesh] : 0;
    element.subMesh = inRange ? instruction.subMeshes[subMesh] : SubMesh();
    if (!inRange)
        element.subMesh.localAABB = AABB(Vector3f::zero, Vector3f::zero);
    element.textureID = instruction.textureID;
    std::copy(instruction.textureInfo, instruction.textureInfo + 4, element.textureInfo);
    element.meshData = instruction.meshData;
    element.matrix = instruction.matrix;
    std::copy(instruction.rectA, instruction.rectA + 4, element.rectA);
    std::copy(instruction.rectB, instruction.rectB + 4, element.rectB);
    element.canvasBounds = instruction.canvasBounds;
    element.color = instruction.color;
    element.inheritedAlpha = instruction.inheritedAlpha;
    std::copy(instruction.clipRect, instruction.clipRect + 4, element.clipRect);
    element.alphaOnlyTexture = instruction.alphaOnlyTexture;
    element.clipEnabled = instruction.clipEnabled;
    element.flat = instruction.flat;
    element.culled = instruction.culled;
    element.visible = 1;
    if (element.nestedCanvas)
        return;
    bool visible = true;
    if (cullEmptyRects)
    {
        bool allAtLeast = true;
        for (int i = 0; i < 4; ++i)
            allAtLeast = allAtLeast && element.rectA[i] >= element.rectB[i];
        visible = !allAtLeast;
    }
    visible = visible && element.materialID != 0 && element.subMesh.indexCount != 0 &&
              element.subMesh.vertexCount != 0 && !element.culled && element.color.a > 0.0F &&
              element.inheritedAlpha > 0.0F && inRange && ((instruction.liveMaterials >> subMesh) & 1) != 0;
    element.visible = visible ? 1 : 0;
}

void ScheduleCanvasBuild(CanvasBatchState& state, UInt32 instructionCount, CanvasInstruction* instructions, float alpha,
                         SInt32 vertexCount, SInt32 indexCount, const CanvasSortSettings& settings)
{
    state.ResetForBuild();
    if (instructionCount == 0 || vertexCount <= 0 || indexCount <= 0)
        return;
    MarkLiveCanvasMaterials(instructions, instructionCount);
    // The tint's alpha byte: floor(alpha x 255 + 0.5).
    const float scaled = alpha * 255.0F + 0.5F;
    const int alphaByte = int(scaled < 0.0F ? scaled - 0.99999994F : scaled);

    dynamic_array<CanvasElement> elements(kMemTempJobAlloc);
    elements.resize(size_t(instructionCount) * kCanvasMaxSubMeshes);
    UInt32 visible = 0;
    MinMaxAABB bounds;
    for (UInt32 i = 0; i < instructionCount; ++i)
    {
        const CanvasInstruction& instruction = instructions[i];
        const int subMeshes = std::max(instruction.count, 1);
        for (int k = 0; k < subMeshes; ++k)
        {
            CanvasElement& element = elements[visible];
            FillCanvasElement(element, instruction, k, settings.cullEmptyRects);
            element.elementIndex = SInt32(visible);
            if (!element.visible)
                continue;
            bounds.Encapsulate(element.canvasBounds);
            ++visible;
        }
    }
    dynamic_array<CanvasElement> sorted(kMemTempJobAlloc);
    sorted.resize(visible);
    SortCanvasElements(elements.data(), visible, sorted.data(),
                       ComputeCanvasSortCellSize(settings, bounds.m_Min, bounds.m_Max));
    dynamic_array<CanvasGeometryRecord> records(kMemTempJobAlloc);
    records.resize(visible);
    BuildCanvasBatches(state, sorted.data(), records.data(), visible, 1.0F, 1.0F, 1.0F, float(alphaByte) / 255.0F);
}
