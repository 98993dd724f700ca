/*
 * Checks the values that Skybox computes without drawing: the projection matrix, the cube's vertex
 * bytes and the generated sphere. The projection is tested through a camera whose near and far
 * distances are set here, the meshes by their layout, length and winding.
 */
#include "Runtime/Rendering/Skybox.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace SkyboxTests
{
// Initialised before main runs, so the environment is in place when the tests start.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Lets a float be compared by its exact bit pattern, where EXPECT_FLOAT_EQ would accept
// neighbouring values too.
UInt32 Bits(float value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

TEST(SkyboxTest, TheProjectionIsMadeInfiniteAndAnOrthographicCameraGetsTheFixedOne)
{
    TestScreen screen(64, 64);
    TestCameras cameras;
    Camera& camera = cameras.Add("Sky");
    camera.SetNear(0.5F);
    camera.SetFar(200.0F);
    // Computed with the same float expression as in InfiniteProjection, so that the exact
    // comparisons below can hold.
    const float n = 0.5F * 0.01F;
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        camera.SetOrthographic(orthographic);
        const Matrix4x4f projection = Skybox::InfiniteProjection(camera);
        const float* m = projection.GetPtr();
        EXPECT_EQ(0xBF7FFFEFu, Bits(m[10]));
        EXPECT_EQ(-1.0F, m[11]);
        EXPECT_FLOAT_EQ(n * -1.999999F, m[14]);
        if (orthographic)
        {
            // Everything else as in the identity, whatever the camera's size.
            for (int i : {0, 5, 15})
                EXPECT_EQ(1.0F, m[i]) << i;
            // Together with 0, 5 and 15 this covers all elements but 10, 11 and 14, the three that
            // are overwritten.
            for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13})
                EXPECT_EQ(0.0F, m[i]) << i;
        }
        else
        {
            const Matrix4x4f near =
                camera.CalculateProjectionForNearFar(n, 200.0F, camera.GetFov(), camera.GetAspect());
            // Only the scales for x and y are compared with the camera's own matrix, since its
            // depth elements are replaced.
            EXPECT_EQ(near.GetPtr()[0], m[0]);
            EXPECT_EQ(near.GetPtr()[5], m[5]);
            // Zero here makes w the distance alone, which gives the perspective; the orthographic
            // case keeps 1.
            EXPECT_EQ(0.0F, m[15]);
        }
    }
}

TEST(SkyboxTest, TheCubeListsEachFaceAsTwoTrianglesAndTheSphereStaysOnTheUnitSphere)
{
    const UInt8* bytes = Skybox::CubeVertexData();
    // Repeats the byte layout on its own, because the real vertex type is private to the source
    // file.
    struct Vertex
    {
        float x, y, z;
        UInt8 color[4];
        float u, v;
    };
    static_assert(sizeof(Vertex) * Skybox::kCubeVertexCount == 864, "the cube is 864 bytes");
    Vertex vertices[Skybox::kCubeVertexCount];
    std::memcpy(vertices, bytes, sizeof(vertices));
    // The +Z face first: A (-1, 1, 1) at (0, 1), then B, C, A, C, D.
    EXPECT_EQ(-1.0F, vertices[0].x);
    EXPECT_EQ(1.0F, vertices[0].y);
    EXPECT_EQ(1.0F, vertices[0].z);
    EXPECT_EQ(0.0F, vertices[0].u);
    EXPECT_EQ(1.0F, vertices[0].v);
    // Vertices 0 and 3 are both corner A, 2 and 4 both corner C. The struct has no padding, so
    // comparing all 24 bytes is sound.
    EXPECT_EQ(0, std::memcmp(&vertices[0], &vertices[3], sizeof(Vertex)));
    EXPECT_EQ(0, std::memcmp(&vertices[2], &vertices[4], sizeof(Vertex)));
    // The -Y face last: D (-1, -1, -1) at (0, 0).
    const Vertex& last = vertices[35];
    EXPECT_EQ(-1.0F, last.x);
    EXPECT_EQ(-1.0F, last.y);
    EXPECT_EQ(-1.0F, last.z);
    EXPECT_EQ(0.0F, last.u);
    EXPECT_EQ(0.0F, last.v);
    for (const Vertex& vertex : vertices)
        EXPECT_EQ(255, vertex.color[0] & vertex.color[1] & vertex.color[2] & vertex.color[3]);

    dynamic_array<Vector3f> sphere(kMemTempAlloc);
    Skybox::GenerateSphere(sphere);
    // An assertion that stops the test, because the last loop reads three vertices at a time.
    ASSERT_EQ(0u, sphere.size() % 3);
    // 512 triangles after the subdivisions; the horizon band's refinements add two for each.
    EXPECT_GT(sphere.size(), 512u * 3u);
    for (const Vector3f& p : sphere)
        EXPECT_NEAR(1.0F, Magnitude(p), 1e-5F);
    // Every triangle keeps facing outward, as the octahedron's do.
    for (size_t t = 0; t < sphere.size(); t += 3)
    {
        // The sum of the corners points outward from the centre, so a positive product means an
        // outward normal. The octahedron's (0, 1, 0), (0, 0, 1), (1, 0, 0) has normal (1, 1, 1)
        // and product 3. A triangle without area would give 0 and fail as well.
        const Vector3f normal = Cross(sphere[t + 1] - sphere[t], sphere[t + 2] - sphere[t]);
        EXPECT_GT(Dot(normal, sphere[t] + sphere[t + 1] + sphere[t + 2]), 0.0F) << t;
    }
}
} // namespace SkyboxTests
