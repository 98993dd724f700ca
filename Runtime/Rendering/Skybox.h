#pragma once
// The skybox behind everything a camera that clears to it draws: six textured faces of a cube,
// one shader pass per face, or a finely tessellated unit sphere drawn with every suitable pass.
// Both meshes are made once, on first use, in device vertex buffers and kept until
// Skybox::ReleaseBuffers.
//
//   if (Orvex::Material* sky = GetCameraSkyboxMaterial(camera))
//       Skybox::Render(sky, camera);
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Camera;
namespace Orvex
{
class Material;
}

// The render settings' skybox material (null without one).
Orvex::Material* GetCameraSkyboxMaterial(Camera& camera);

namespace Skybox
{
const int kCubeVertexCount = 36;
const int kCubeVertexStride = 24;
const int kSphereVertexStride = 28;

// Draws the skybox for the camera with its far distance and position; nothing without a material.
void Render(Orvex::Material* material, Camera& camera);
// One cube face with the pass of the same index (0 to 5: +Z, -Z, +X, -X, +Y, -Y).
void DrawFace(Orvex::Material& material, int face);
// The sphere with each pass whose light mode is ALWAYS, VERTEX or FORWARDBASE (no grab passes).
void DrawSphere(Orvex::Material& material);
// The lights the skybox passes see: the render settings' sun (its final colour and the direction
// towards it; black while a reflection probe renders, so that no sun shows in probes), no vertex
// lights, no probe light.
void SetupLighting();
// Set while a reflection probe renders; nests.
void BeginReflectionProbeRender();
void EndReflectionProbeRender();
bool IsRenderingReflectionProbe();
// Deletes both buffers while a device exists (engine shutdown).
void ReleaseBuffers();

// The projection the skybox is drawn with: the camera's with near distance n made infinite, or for
// an orthographic camera the identity with the same three elements set.
Matrix4x4f InfiniteProjection(Camera& camera);
// The 36 vertices of the cube (position, white colour, texture coordinate), 864 bytes.
const UInt8* CubeVertexData();
// The sphere's vertex positions as generated (texture coordinates equal them).
void GenerateSphere(dynamic_array<Vector3f>& positions);
} // namespace Skybox
