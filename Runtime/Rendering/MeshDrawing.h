#pragma once
// Drawing one sub-mesh of a mesh with the channels a pass reads: the mesh's buffers for those
// channels (a second mesh's streams appended, default streams for channels neither has) and one
// device draw of the sub-mesh's range.
//
//   const VertexInputBindings* channels = material.ActivatePass(0, context, subShader);
//   DrawMeshWithChannels(channels, *mesh, subMeshIndex, nullptr);

class Mesh;
class VertexInputBindings;

// An index past the last sub-mesh draws the last one; a mesh without sub-meshes or buffers draws
// nothing. Without channels the mesh's own channels are drawn.
void DrawMeshWithChannels(const VertexInputBindings* channels, Mesh& mesh, int subMeshIndex, Mesh* additionalStreams);

// The sub-mesh index clamped to the mesh's last sub-mesh (0 without any).
int ClampSubMeshIndex(const Mesh& mesh, int subMeshIndex);

// Whether a hull or domain program is bound, so that strip and quad sub-meshes draw as triangles.
bool IsTessellationActive();
