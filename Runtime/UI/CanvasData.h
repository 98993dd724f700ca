#pragma once
// The instruction list of one canvas: one CanvasInstruction per canvas renderer drawn in the
// canvas's own batches (two with a pop instruction) and one placeholder per nested canvas, in
// drawing order, with the handles that point into it and the canvas's vertex and index totals.
//
//   data.Register(renderer.m_MainHandle);          // a fresh instruction at the end
//   CanvasInstruction& instruction = data.GetInstruction(handle);
//   data.Unregister(handle);                       // the slot stays until the next Clear
//
// Main thread only; the canvas's batch jobs read the instructions while they run, so changes wait
// for the canvas's batch fence first.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/UI/CanvasBatchRecords.h"

class CanvasData
{
public:
    enum Flags : UInt16
    {
        kRebatchNeeded = 2,
        // The instruction list must be rebuilt from the hierarchy.
        kHierarchyChanged = 4,
    };

    CanvasData() = default;
    ~CanvasData() { Release(); }
    CanvasData(const CanvasData&) = delete;
    CanvasData& operator=(const CanvasData&) = delete;

    // Appends a fresh instruction for the handle and points the handle at it (its depth kept).
    void Register(CanvasInstructionHandle& handle);
    // Releases the handle's instruction's mesh reference and resets the handle, when it is
    // registered here; marks the list for a rebuild in any case.
    void Unregister(CanvasInstructionHandle& handle);
    // Resets every handle still pointing here, releases all mesh references, empties both lists
    // and zeroes the totals.
    void Clear();
    // Clear, and frees the lists' storage.
    void Release();

    // A fresh instruction at the end without a handle (a nested canvas's placeholder).
    CanvasInstruction& AppendInstruction();

    CanvasInstruction& GetInstruction(const CanvasInstructionHandle& handle)
    {
        return m_Instructions[handle.instructionIndex];
    }
    dynamic_array<CanvasInstruction>& GetInstructions() { return m_Instructions; }
    const dynamic_array<CanvasInstruction>& GetInstructions() const { return m_Instructions; }
    const dynamic_array<CanvasInstructionHandle*>& GetHandles() const { return m_Handles; }

    // A re-batch asked for here is a whole one: it ends a run of colour-only changes.
    void MarkFlags(UInt16 flags)
    {
        NotePictureChange("canvas");
        if (flags & kRebatchNeeded)
            m_ColorRefreshOnly = false;
        m_Flags = UInt16(m_Flags | flags);
    }
    // The instruction's colour or inherited alpha changed and nothing else: marks a re-batch that,
    // while nothing else asks for one before the next build, may refresh those colours only.
    void MarkColorChanged(SInt32 instructionIndex)
    {
        NotePictureChange("canvas");
        if (!HasFlags(kRebatchNeeded))
            m_ColorRefreshOnly = true;
        if (m_ColorRefreshOnly)
            m_ColorChanges.push_back(instructionIndex);
        m_Flags = UInt16(m_Flags | kRebatchNeeded);
    }
    // The pending re-batch comes from colour changes alone (GetColorChanges lists them).
    bool IsColorRefreshOnly() const { return m_ColorRefreshOnly && HasFlags(kRebatchNeeded); }
    const dynamic_array<SInt32>& GetColorChanges() const { return m_ColorChanges; }
    void ForgetColorChanges()
    {
        m_ColorChanges.clear();
        m_ColorRefreshOnly = false;
    }
    void ClearFlags(UInt16 flags) { m_Flags = UInt16(m_Flags & ~flags); }
    UInt16 GetFlags() const { return m_Flags; }
    bool HasFlags(UInt16 flags) const { return (m_Flags & flags) != 0; }

    // World-to-local matrix of the root canvas's transform.
    Matrix4x4f canvasMatrix = Matrix4x4f::identity;
    SInt32 vertexTotal = 0;
    SInt32 indexTotal = 0;

private:
    dynamic_array<CanvasInstructionHandle*> m_Handles{kMemRenderer};
    dynamic_array<CanvasInstruction> m_Instructions{kMemRenderer};
    UInt16 m_Flags = 0;
    bool m_ColorRefreshOnly = false;
    dynamic_array<SInt32> m_ColorChanges{kMemRenderer};
};

// Drops an instruction's counted mesh reference.
void ReleaseInstructionMeshData(CanvasInstruction& instruction);
