/*
 * Builds the shapes by name and reads the geometry back from the mesh, so both the builders and
 * the transfer into the mesh are covered. The first test compares counts, channels and bounds with
 * a table and checks normals, tangents and winding on each shape. The second recomputes face
 * planes from positions and indices alone, which tests the light volumes without relying on the
 * stored normals.
 */
#include "Runtime/Meshes/PrimitiveMeshes.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

TEST(PrimitiveMeshes, EveryShapeIsClosedAroundTheOriginWithOutwardFrontFaces)
{
    struct Case
    {
        const char* name;
        // Half the size of the bounds; all zero means not checked, as for the two sphere volumes.
        Vector3f extent;
        UInt32 vertices; // 0: not checked
        UInt32 indices;
    };
    // The counts follow from the construction: the plane has 11 x 11 vertices and 10 x 10 x 6
    // indices, the icosphere 80 x 3 indices, the icosahedron 20 faces with 3 corners of their own,
    // and the pyramid 4 x 3 + 4 vertices and 4 x 3 + 6 indices.
    const Case cases[] = {
        {"Cube.fbx", {0.5F, 0.5F, 0.5F}, 24, 36}, {"Quad.fbx", {0.5F, 0.5F, 0}, 4, 6},
        {"Plane.fbx", {5, 0, 5}, 121, 600},       {"New-Plane.fbx", {5, 0, 5}, 121, 600},
        {"Sphere.fbx", {0.5F, 0.5F, 0.5F}, 0, 0}, {"New-Sphere.fbx", {0.5F, 0.5F, 0.5F}, 0, 0},
        {"Cylinder.fbx", {0.5F, 1, 0.5F}, 0, 0},  {"New-Cylinder.fbx", {0.5F, 1, 0.5F}, 0, 0},
        {"Capsule.fbx", {0.5F, 1, 0.5F}, 0, 0},   {"New-Capsule.fbx", {0.5F, 1, 0.5F}, 0, 0},
        {"icosphere.fbx", {0, 0, 0}, 42, 240},    {"icosahedron.fbx", {0, 0, 0}, 60, 60},
        {"pyramid.fbx", {1, 1, 0.5F}, 16, 18},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsPrimitiveMeshName(c.name));
        MeshPtr mesh = NewTestMesh(c.name);
        ASSERT_TRUE(BuildPrimitiveMesh(c.name, *mesh));
        const UInt32 count = mesh->GetVertexCount();
        if (c.vertices != 0)
        {
            EXPECT_EQ(c.vertices, count);
            EXPECT_EQ(c.indices, mesh->GetSubMesh(0).indexCount);
        }
        EXPECT_EQ(1u, mesh->CountSubMeshes());
        const UInt32 all = (1U << kShaderChannelVertex) | (1U << kShaderChannelNormal) |
                           (1U << kShaderChannelTexCoord0) | (1U << kShaderChannelTangent);
        // Compared for equality, so an additional channel fails as well as an absent one.
        EXPECT_EQ(all, mesh->GetChannelMask());
        // The pyramid reaches from z = 0 to z = 1, so its bounds are centred at 0.5 rather than at
        // the origin.
        const bool pyramid = std::string(c.name) == "pyramid.fbx";
        EXPECT_TRUE(CompareApproximately(pyramid ? Vector3f(0, 0, 0.5F) : Vector3f::zero, mesh->GetLocalAABB().m_Center,
                                         1e-5F));
        if (c.extent != Vector3f::zero)
        {
            EXPECT_TRUE(CompareApproximately(c.extent, mesh->GetLocalAABB().m_Extent, 1e-5F));
        }

        std::vector<Vector3f> positions(count), normals(count);
        std::vector<Vector4f> tangents(count);
        mesh->GetVertices(positions.data());
        mesh->GetNormals(normals.data());
        mesh->GetTangents(tangents.data());
        for (UInt32 v = 0; v < count; ++v)
        {
            EXPECT_NEAR(1.0F, Magnitude(normals[v]), 1e-5F);
            EXPECT_NEAR(0.0F, Dot(normals[v], Vector3f(tangents[v].x, tangents[v].y, tangents[v].z)), 1e-5F);
        }
        // Seen from where the normals point, corners run clockwise: the cross product of the
        // edges points along the normals.
        const std::vector<UInt32> indices = IndicesOf(*mesh, 0);
        // Must hold before the loop, which reads three indices at a time.
        ASSERT_EQ(0u, indices.size() % 3);
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const Vector3f& a = positions[indices[i]];
            const Vector3f facing = Cross(positions[indices[i + 1]] - a, positions[indices[i + 2]] - a);
            // Strictly greater, so a collapsed triangle, whose cross product is zero, fails too.
            EXPECT_GT(Dot(facing, normals[indices[i]] + normals[indices[i + 1]] + normals[indices[i + 2]]), 0.0F)
                << "triangle " << i / 3;
        }
    }

    // The quad faces -z with (0, 0) at its lower left corner.
    MeshPtr quad = NewTestMesh();
    BuildPrimitiveMesh("Quad.fbx", *quad);
    Vector3f normals[4];
    Vector2f uvs[4];
    Vector3f positions[4];
    quad->GetNormals(normals);
    quad->GetUVs(0, 2, &uvs[0].x);
    quad->GetVertices(positions);
    EXPECT_EQ(Vector3f(0, 0, -1), normals[0]);
    EXPECT_EQ(Vector3f(-0.5F, -0.5F, 0), positions[0]);
    EXPECT_EQ(Vector2f(0, 0), uvs[0]);

    // Names are case-sensitive. The quad built above is then offered an unknown name and must keep
    // its four vertices.
    EXPECT_FALSE(IsPrimitiveMeshName("cube.fbx"));
    EXPECT_FALSE(BuildPrimitiveMesh("Teapot.fbx", *quad));
    EXPECT_EQ(4u, quad->GetVertexCount());
}

// A light drawn with its volume lights every pixel in its range: no face of the sphere volumes is
// nearer than 1 to the centre, and the pyramid's side faces hold the cone of half-width 1 at z = 1.
TEST(PrimitiveMeshes, LightVolumesEncloseWhatTheyLight)
{
    for (const char* name : {"icosphere.fbx", "icosahedron.fbx", "pyramid.fbx"})
    {
        SCOPED_TRACE(name);
        MeshPtr mesh = NewTestMesh(name);
        ASSERT_TRUE(BuildPrimitiveMesh(name, *mesh));
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->GetVertices(positions.data());
        const std::vector<UInt32> indices = IndicesOf(*mesh, 0);
        // Starts far above any real distance, so a shape without triangles would pass the final
        // check.
        float nearest = 1e9F;
        for (size_t i = 0; i < indices.size(); i += 3)
        {
            const Vector3f& a = positions[indices[i]];
            // Uses the stored corner order, so the normal points outward only if the winding is
            // right; the pyramid's checks depend on its sign.
            const Vector3f normal = Normalize(Cross(positions[indices[i + 1]] - a, positions[indices[i + 2]] - a));
            if (std::string(name) == "pyramid.fbx")
            {
                // The base faces +z at z = 1; the side planes pass through the apex and keep the
                // cone's axis and its edge at (1, 0, 1) on their inner side.
                if (normal.z > 0.999F)
                {
                    EXPECT_NEAR(1.0F, a.z, 1e-5F);
                    continue;
                }
                EXPECT_NEAR(0.0F, Dot(normal, a), 1e-5F);
                EXPECT_LT(Dot(normal, Vector3f(0, 0, 1)), 0.0F);
                // The direction (1, 0, 1) lies in the side plane at +x, whose normal is about
                // (0.71, 0, -0.71), so the product there is 0 and needs the tolerance. For the
                // other sides it is -0.5 or -1.
                EXPECT_LE(Dot(normal, Normalize(Vector3f(1, 0, 1))), 1e-5F);
                continue;
            }
            nearest = std::min(nearest, std::fabs(Dot(normal, a)));
        }
        if (std::string(name) != "pyramid.fbx")
        {
            // The builders scale the nearest face to a distance of exactly 1, so rounding may put
            // it slightly below.
            EXPECT_GE(nearest, 1.0F - 1e-5F);
        }
    }
}
