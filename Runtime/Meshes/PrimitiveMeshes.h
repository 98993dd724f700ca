#pragma once
// The built-in shapes of the default resources, by their resource names: "Cube.fbx", "Quad.fbx",
// "Plane.fbx", "Sphere.fbx", "Cylinder.fbx", "Capsule.fbx" (and their "New-" forms),
// "icosphere.fbx", "icosahedron.fbx" and "pyramid.fbx". Each fits a unit box around the origin
// (the cylinder and capsule are 2 tall, the plane is 10 by 10 in XZ) except the light volumes: the
// icosphere and the icosahedron enclose the unit sphere (no face nearer than 1), the pyramid is a
// spot light's cone along +z (apex at the origin, base 2 by 2 at z = 1). Each has positions, normals,
// texture coordinates and tangents, one triangle sub-mesh and its bounds. The data builder writes
// them into the default resources; code may build them itself.
//
//   if (!BuildPrimitiveMesh("Quad.fbx", *mesh)) ...   // not a built-in shape

class Mesh;

// Replaces the mesh's geometry with the shape of the name; false (and nothing changed) for a name
// that is no built-in shape.
bool BuildPrimitiveMesh(const char* resourceName, Mesh& mesh);
bool IsPrimitiveMeshName(const char* resourceName);
