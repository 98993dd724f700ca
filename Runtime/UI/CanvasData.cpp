/*
 * Keeps two parallel lists, instructions and the handles that index into them, and releases
 * counted mesh references whenever an instruction is given up. Registering appends to both lists,
 * while unregistering only blanks the entries, so the indices held by other handles stay valid
 * until Clear empties everything.
 */
#include "Runtime/UI/CanvasData.h"

void ReleaseInstructionMeshData(CanvasInstruction& instruction)
{
    ThreadSharedObject::Release(instruction.meshData, kMemVertexData);
    instruction.meshData = nullptr;
}

CanvasInstruction& CanvasData::AppendInstruction()
{
    // Capacity doubles (1, 2, 4, 8), and growth may move the storage, so a returned reference
    // holds only until the next append.
    if (m_Instructions.size() == m_Instructions.capacity())
        m_Instructions.reserve(m_Instructions.empty() ? 1 : m_Instructions.size() * 2);
    m_Instructions.push_back(CanvasInstruction());
    return m_Instructions.back();
}

void CanvasData::Register(CanvasInstructionHandle& handle)
{
    const SInt32 depth = handle.absoluteDepth;
    handle.owner = this;
    // Both indices are the sizes before the appends below, which makes them the slots about to be
    // filled.
    handle.instructionIndex = SInt32(m_Instructions.size());
    handle.handleIndex = SInt32(m_Handles.size());
    handle.absoluteDepth = depth;
    AppendInstruction();
    if (m_Handles.size() == m_Handles.capacity())
        m_Handles.reserve(m_Handles.empty() ? 1 : m_Handles.size() * 2);
    m_Handles.push_back(&handle);
    MarkFlags(kRebatchNeeded | kHierarchyChanged);
}

void CanvasData::Unregister(CanvasInstructionHandle& handle)
{
    if (handle.owner == this)
    {
        ReleaseInstructionMeshData(m_Instructions[handle.instructionIndex]);
        m_Handles[handle.handleIndex] = nullptr;
        handle.Reset();
    }
    MarkFlags(kRebatchNeeded | kHierarchyChanged);
}

void CanvasData::Clear()
{
    for (CanvasInstructionHandle* handle : m_Handles)
    {
        // Unregister leaves null entries behind.
        if (handle != nullptr && handle->owner == this)
            handle->Reset();
    }
    m_Handles.clear();
    for (CanvasInstruction& instruction : m_Instructions)
        ReleaseInstructionMeshData(instruction);
    m_Instructions.clear();
    vertexTotal = 0;
    indexTotal = 0;
    // The recorded colour changes are indices into the list just emptied.
    ForgetColorChanges();
}

void CanvasData::Release()
{
    Clear();
    m_Handles.clear_dealloc();
    m_Instructions.clear_dealloc();
}
