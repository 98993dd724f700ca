#pragma once
// Drawing one sub-mesh of a mesh with the channels a pass reads: the mesh's buffers for those
// channels (a second mesh's streams appended, default streams for channels neither has) and one
// device draw of the sub-mesh's range.
//
//   const VertexInputBindings* channels = material.ActivatePass(0, context, subShader);
//   DrawMeshWithChannels(channels, *mesh, subMeshIndex, nullptr);

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Mesh;
class Matrix4x4f;
struct VertexInputBindings;
struct MeshBuffers;

// An index past the last sub-mesh draws the last one; a mesh without sub-meshes or buffers draws
// nothing. Without channels the mesh's own channels are drawn.
void DrawMeshWithChannels(const VertexInputBindings* channels, Mesh& mesh, int subMeshIndex, Mesh* additionalStreams);

// The sub-mesh index clamped to the mesh's last sub-mesh (0 without any).
int ClampSubMeshIndex(const Mesh& mesh, int subMeshIndex);

// Whether a hull or domain program is bound, so that strip and quad sub-meshes draw as triangles.
bool IsTessellationActive();

// One sub-mesh (clamped to the last) of buffers already fetched; nothing for an invalid range.
void DrawMeshBuffers(const MeshBuffers& buffers, Mesh& mesh, const VertexInputBindings* channels, int subMeshIndex);

// With the current camera's view and the given world matrix; -1 draws every sub-mesh in order.
// The device's view and world matrices are restored afterwards.
void DrawMeshWithMatrix(const VertexInputBindings* channels, Mesh& mesh, const Matrix4x4f& worldMatrix,
                        int subMeshIndex, int transformType);

// A whole mesh at once, with the channels of the mask the mesh has: its first sub-mesh from the
// mesh's buffers, or on devices whose renderer type is kGfxRendererImmediateCopy0 or
// kGfxRendererImmediateCopy18 through the device's dynamic buffer (the vertices packed at the
// mask's stride, then the mesh's 16-bit indices).
void DrawMeshImmediate(const VertexInputBindings* channels, Mesh& mesh, UInt32 channelMask);
// The renderer types that draw immediate meshes through the dynamic buffer (no device of this
// engine reports either).
const int kGfxRendererImmediateCopy0 = 0;
const int kGfxRendererImmediateCopy18 = 18;

// Geometry the vertex program makes up. Instances (2 or more) need a device with instancing: else
// the error "Can't do instanced Graphics.DrawProcedural" and nothing is drawn.
void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount);
// Counts from a device buffer; needs instancing and indirect draws, and a buffer.
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID argumentsBuffer, UInt32 argumentsOffset);
