/*
 * Builds the built-in shapes in memory and hands them to a mesh. A name is looked up in a table of
 * builder functions; the builder appends vertices and triangles to an empty Geometry, tangents are
 * derived from the result, and the arrays are then copied into the mesh. Builders need not care
 * about winding, because Geometry::Triangle orients each triangle by its corners' normals. Those
 * normals must therefore be right before a triangle is added.
 */
#include "Runtime/Meshes/PrimitiveMeshes.h"

#include "Runtime/Meshes/Mesh.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace PrimitiveMeshesDetail
{
const float kPi = 3.14159265358979F;

// Shapes are built as lists of vertices and triangles. A triangle faces the way its vertices'
// normals point: seen from there its corners run clockwise, the front face of the device.
struct Geometry
{
    // The three vertex lists run in parallel: index i in each describes the same vertex. Add keeps
    // them equally long, which the single vertex count in BuildPrimitiveMesh relies on.
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<UInt32> indices;

    UInt32 Add(const Vector3f& position, const Vector3f& normal, const Vector2f& uv)
    {
        positions.push_back(position);
        normals.push_back(normal);
        uvs.push_back(uv);
        return UInt32(positions.size() - 1);
    }

    // Adds the triangle with its winding corrected. The cross product of the edges must point
    // along the corner normals; if it points the other way, swapping two corners reverses it. For
    // the corners (-0.5, -0.5, 0), (-0.5, 0.5, 0), (0.5, 0.5, 0) it is (0, 0, -1), so with normals
    // along -z they are kept as given.
    void Triangle(UInt32 a, UInt32 b, UInt32 c)
    {
        const Vector3f facing = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        // Triangles that collapse at a pole are left out.
        if (SqrMagnitude(facing) < 1e-12F)
            return;
        // The sum is not normalised, since only the sign of the dot product matters.
        const Vector3f outward = normals[a] + normals[b] + normals[c];
        if (Dot(facing, outward) < 0.0F)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }

    // The corners must go round the outline in order, in either direction, because the split runs
    // along the diagonal from a to c.
    void Quad(UInt32 a, UInt32 b, UInt32 c, UInt32 d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
};

// A grid of cells on a flat face: u runs along the right of the face seen from outside, v up.
void AddGrid(Geometry& g, const Vector3f& center, const Vector3f& normal, const Vector3f& up, float width, float height,
             int columns, int rows)
{
    // The normal and up must be unit length and perpendicular, or the grid comes out stretched.
    // Normal (0, 0, -1) with up (0, 1, 0) gives right = (1, 0, 0).
    const Vector3f right = Cross(normal, up);
    // Indices are counted from here, so a grid can be added to geometry that already has vertices,
    // as the cube does six times.
    const UInt32 first = UInt32(g.positions.size());
    // Both loops include their end, as n cells need n + 1 lines of vertices: 10 by 10 cells make
    // 121 vertices. Columns and rows must be at least 1, since they are divisors.
    for (int y = 0; y <= rows; ++y)
    {
        for (int x = 0; x <= columns; ++x)
        {
            const float s = float(x) / float(columns);
            const float t = float(y) / float(rows);
            g.Add(center + right * ((s - 0.5F) * width) + up * ((t - 0.5F) * height), normal, Vector2f(s, t));
        }
    }
    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < columns; ++x)
        {
            const UInt32 bottomLeft = first + UInt32(y * (columns + 1) + x);
            const UInt32 topLeft = bottomLeft + UInt32(columns + 1);
            g.Quad(bottomLeft, topLeft, topLeft + 1, bottomLeft + 1);
        }
    }
}

// Each entry is a face's normal and its up direction. Faces share no vertices, so that edges stay
// hard: 6 x 4 = 24 vertices and 6 x 6 = 36 indices.
void BuildCube(Geometry& g)
{
    const Vector3f faces[6][2] = {
        {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}},
        {{0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, -1}},
    };
    for (const auto& face : faces)
        AddGrid(g, face[0] * 0.5F, face[0], face[1], 1.0F, 1.0F, 1, 1);
}

// Rings of latitude from the top, each at its height offset (the capsule's halves part there).
struct Ring
{
    // The angle from the +y axis in radians: 0 at the top pole, pi at the bottom one.
    float theta;
    float offset;
};

// Makes one row of vertices for each ring and joins neighbouring rows with quads. A row has
// segments + 1 vertices: the last repeats the first one's place with u = 1 instead of 0, so the
// texture does not run backwards across the seam. At a pole a whole row falls on one point, and
// one triangle of each quad there is dropped by Triangle.
void AddRings(Geometry& g, const std::vector<Ring>& rings, float radius, int segments, float totalHeight)
{
    const UInt32 first = UInt32(g.positions.size());
    for (const Ring& ring : rings)
    {
        for (int j = 0; j <= segments; ++j)
        {
            const float phi = 2.0F * kPi * float(j) / float(segments);
            const Vector3f direction(std::sin(ring.theta) * std::cos(phi), std::cos(ring.theta),
                                     std::sin(ring.theta) * std::sin(phi));
            const Vector3f position = direction * radius + Vector3f(0, ring.offset, 0);
            // v follows the height, not the angle. On the capsule, with a total height of 2, the
            // upper equator at y = 0.5 gets 0.5 / 2 + 0.5 = 0.75.
            g.Add(position, direction, Vector2f(float(j) / float(segments), position.y / totalHeight + 0.5F));
        }
    }
    for (size_t i = 0; i + 1 < rings.size(); ++i)
    {
        for (int j = 0; j < segments; ++j)
        {
            // Vertex j of ring i; c is the vertex with the same j one ring further down.
            const UInt32 a = first + UInt32(i * (segments + 1) + j);
            const UInt32 c = a + UInt32(segments + 1);
            g.Quad(a, a + 1, c + 1, c);
        }
    }
}

void BuildSphere(Geometry& g)
{
    const int kRings = 16;
    std::vector<Ring> rings;
    for (int i = 0; i <= kRings; ++i)
        rings.push_back(Ring{kPi * float(i) / float(kRings), 0.0F});
    AddRings(g, rings, 0.5F, 24, 1.0F);
}

// The equator appears twice, as the last ring of the upper half at +0.5 and the first of the lower
// half at -0.5. The band AddRings puts between those two is the straight wall. Radius 0.5 plus
// offset 0.5 puts the poles at y = 1 and y = -1.
void BuildCapsule(Geometry& g)
{
    const int kHalfRings = 8;
    std::vector<Ring> rings;
    for (int i = 0; i <= kHalfRings; ++i)
        rings.push_back(Ring{0.5F * kPi * float(i) / float(kHalfRings), 0.5F});
    for (int i = 0; i <= kHalfRings; ++i)
        rings.push_back(Ring{0.5F * kPi + 0.5F * kPi * float(i) / float(kHalfRings), -0.5F});
    AddRings(g, rings, 0.5F, 24, 2.0F);
}

void BuildCylinder(Geometry& g)
{
    const int kSegments = 24;
    const float kRadius = 0.5F;
    // The wall's vertices are 25 at the bottom followed by 25 at the top, so top vertex j is side
    // + kSegments + 1 + j.
    const UInt32 side = UInt32(g.positions.size());
    for (int y = 0; y < 2; ++y)
    {
        for (int j = 0; j <= kSegments; ++j)
        {
            const float phi = 2.0F * kPi * float(j) / float(kSegments);
            const Vector3f direction(std::cos(phi), 0, std::sin(phi));
            g.Add(direction * kRadius + Vector3f(0, y == 0 ? -1.0F : 1.0F, 0), direction,
                  Vector2f(float(j) / float(kSegments), float(y)));
        }
    }
    for (int j = 0; j < kSegments; ++j)
        g.Quad(side + UInt32(j), side + UInt32(j + 1), side + UInt32(kSegments + 2 + j),
               side + UInt32(kSegments + 1 + j));
    // The caps repeat the rim positions with vertical normals; sharing the wall's vertices would
    // smooth the edge. Their texture coordinates are a disc of radius 0.5 around (0.5, 0.5).
    for (float capY : {-1.0F, 1.0F})
    {
        const Vector3f normal(0, capY, 0);
        const UInt32 center = g.Add(Vector3f(0, capY, 0), normal, Vector2f(0.5F, 0.5F));
        for (int j = 0; j <= kSegments; ++j)
        {
            const float phi = 2.0F * kPi * float(j) / float(kSegments);
            const float x = std::cos(phi), z = std::sin(phi);
            g.Add(Vector3f(x * kRadius, capY, z * kRadius), normal, Vector2f(0.5F + 0.5F * x, 0.5F + 0.5F * z));
        }
        // The order is the same for both caps. As listed, the triangles face down, so Triangle
        // swaps those of the top cap.
        for (int j = 0; j < kSegments; ++j)
            g.Triangle(center, center + 1 + UInt32(j), center + 2 + UInt32(j));
    }
}

// The twelve corners and twenty faces of an icosahedron on the unit sphere.
void IcosahedronCorners(std::vector<Vector3f>& corners, std::vector<UInt32>& faces)
{
    const float t = (1.0F + std::sqrt(5.0F)) * 0.5F;
    const float raw[12][3] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                              {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (const auto& c : raw)
        corners.push_back(Normalize(Vector3f(c[0], c[1], c[2])));
    faces = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4,  11, 10, 2,  10, 7, 6, 7, 1, 8,
             3, 9,  4, 3, 4, 2, 3, 2, 6, 3, 6, 8,  3, 8,  9,  4, 9, 5, 2, 4,  11, 6,  2,  10, 8,  6, 7, 9, 8, 1};
}

Vector2f SphericalUV(const Vector3f& direction)
{
    // u goes once round the y axis, with 0.5 at +x; v runs from 0 at the bottom to 1 at the top.
    // Rounding can leave y slightly beyond 1, where asin would return NaN, hence the clamp.
    return Vector2f(0.5F + std::atan2(direction.z, direction.x) / (2.0F * kPi),
                    0.5F + std::asin(std::fmax(-1.0F, std::fmin(1.0F, direction.y))) / kPi);
}

// The distance of the nearest face plane from the centre.
float SmallestFaceDistance(const std::vector<Vector3f>& corners, const std::vector<UInt32>& faces)
{
    // A plane through points of the unit sphere is at most 1 from the centre, so 1 is a valid
    // start. The absolute value makes the result independent of winding.
    float smallest = 1.0F;
    for (size_t f = 0; f < faces.size(); f += 3)
    {
        const Vector3f& a = corners[faces[f]];
        const Vector3f normal = Normalize(Cross(corners[faces[f + 1]] - a, corners[faces[f + 2]] - a));
        smallest = std::min(smallest, std::fabs(Dot(normal, a)));
    }
    return smallest;
}

// The icosahedron split once: 80 faces hold the sphere within 7% of its radius. Finer spheres fit a
// little tighter but cost every light drawn with them the setup and the shared edges of four times
// the triangles, which a software rasterizer pays for more than for the few pixels saved.
void BuildIcosphere(Geometry& g)
{
    std::vector<Vector3f> corners;
    std::vector<UInt32> faces;
    IcosahedronCorners(corners, faces);
    for (int level = 0; level < 1; ++level)
    {
        // Neighbouring faces share an edge, so its middle is remembered and made once: 12 corners
        // + 30 edges = 42 vertices. The smaller index goes first in the key, because the two faces
        // may name the edge in opposite directions.
        std::map<std::pair<UInt32, UInt32>, UInt32> middles;
        auto middle = [&](UInt32 a, UInt32 b) {
            const std::pair<UInt32, UInt32> key(std::min(a, b), std::max(a, b));
            auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            corners.push_back(Normalize(corners[a] + corners[b]));
            return middles[key] = UInt32(corners.size() - 1);
        };
        std::vector<UInt32> finer;
        for (size_t f = 0; f < faces.size(); f += 3)
        {
            const UInt32 a = faces[f], b = faces[f + 1], c = faces[f + 2];
            const UInt32 ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            // Three triangles at the old corners and one in the middle, so each level multiplies
            // the faces by four.
            finer.insert(finer.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        faces.swap(finer);
    }
    // Every face at least 1 from the centre: the sphere of a light's range fits inside.
    const float scale = 1.0F / SmallestFaceDistance(corners, faces);
    // The corners are added in order, so a corner's index is also its vertex index. This holds
    // only while g is empty on entry, as the face indices are used below without an offset.
    for (const Vector3f& corner : corners)
        g.Add(corner * scale, corner, SphericalUV(corner));
    for (size_t f = 0; f < faces.size(); f += 3)
        g.Triangle(faces[f], faces[f + 1], faces[f + 2]);
}

// Flat faces: each face has corners of its own with the face's normal.
void AddFlatFace(Geometry& g, const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& outward)
{
    // The given direction only selects the side and need not be unit length. The normal is settled
    // before the corners are added, because Triangle takes the winding from it.
    Vector3f normal = Normalize(Cross(b - a, c - a));
    if (Dot(normal, outward) < 0.0F)
        normal = -normal;
    const UInt32 first = g.Add(a, normal, Vector2f(0, 0));
    g.Add(b, normal, Vector2f(1, 0));
    g.Add(c, normal, Vector2f(0.5F, 1));
    g.Triangle(first, first + 1, first + 2);
}

void BuildIcosahedron(Geometry& g)
{
    std::vector<Vector3f> corners;
    std::vector<UInt32> faces;
    IcosahedronCorners(corners, faces);
    // The faces of an icosahedron with unit corners are about 0.795 from the centre, so the
    // corners move out to about 1.26.
    const float scale = 1.0F / SmallestFaceDistance(corners, faces);
    for (size_t f = 0; f < faces.size(); f += 3)
    {
        const Vector3f a = corners[faces[f]] * scale, b = corners[faces[f + 1]] * scale,
                       c = corners[faces[f + 2]] * scale;
        AddFlatFace(g, a, b, c, a + b + c);
    }
}

void BuildPyramid(Geometry& g)
{
    // A spot light's cone: the apex at the origin, the 2 by 2 base at z = 1.
    const Vector3f apex(0, 0, 0);
    const Vector3f base[4] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& a = base[i];
        const Vector3f& b = base[(i + 1) % 4];
        const Vector3f middle = (a + b) * 0.5F;
        // Dropping z leaves a direction straight away from the axis. For the first side the middle
        // is (0, -1, 1) and the direction (0, -1, 0), which turns the normal to about (0, -0.71,
        // -0.71).
        AddFlatFace(g, a, b, apex, Vector3f(middle.x, middle.y, 0.0F));
    }
    AddGrid(g, Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 1, 0), 2.0F, 2.0F, 1, 1);
}

void BuildQuad(Geometry& g)
{
    AddGrid(g, Vector3f::zero, Vector3f(0, 0, -1), Vector3f(0, 1, 0), 1.0F, 1.0F, 1, 1);
}

void BuildPlane(Geometry& g)
{
    AddGrid(g, Vector3f::zero, Vector3f(0, 1, 0), Vector3f(0, 0, 1), 10.0F, 10.0F, 10, 10);
}

// Tangents along increasing u, perpendicular to the normal; w tells the handedness of v.
std::vector<Vector4f> ComputeTangents(const Geometry& g)
{
    const size_t count = g.positions.size();
    std::vector<Vector3f> uDirections(count), vDirections(count);
    for (size_t i = 0; i + 2 < g.indices.size(); i += 3)
    {
        const UInt32 a = g.indices[i], b = g.indices[i + 1], c = g.indices[i + 2];
        const Vector3f e1 = g.positions[b] - g.positions[a], e2 = g.positions[c] - g.positions[a];
        const Vector2f d1 = g.uvs[b] - g.uvs[a], d2 = g.uvs[c] - g.uvs[a];
        // The determinant of the two texture edges. Near zero the texture has no usable direction
        // on this triangle, and dividing by it would swamp the sums.
        const float area = d1.x * d2.y - d2.x * d1.y;
        if (std::fabs(area) < 1e-12F)
            continue;
        const Vector3f u = (e1 * d2.y - e2 * d1.y) / area;
        const Vector3f v = (e2 * d1.x - e1 * d2.x) / area;
        for (UInt32 corner : {a, b, c})
        {
            uDirections[corner] += u;
            vDirections[corner] += v;
        }
    }
    std::vector<Vector4f> tangents(count);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& n = g.normals[i];
        Vector3f t = uDirections[i] - n * Dot(n, uDirections[i]);
        // Nothing is left when the sum is zero or parallel to the normal. Any perpendicular
        // direction will do then; the axis is chosen away from the normal so that the cross
        // product cannot vanish.
        if (SqrMagnitude(t) < 1e-12F)
            t = Cross(n, std::fabs(n.y) < 0.9F ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0));
        t = Normalize(t);
        // On the quad n = (0, 0, -1) and t = (1, 0, 0), so Cross(n, t) is (0, -1, 0) while v grows
        // along +y: w is -1.
        const float w = Dot(Cross(n, t), vDirections[i]) < 0.0F ? -1.0F : 1.0F;
        tangents[i] = Vector4f(t, w);
    }
    return tangents;
}

typedef void (*ShapeBuilder)(Geometry& g);

struct Shape
{
    const char* name;
    ShapeBuilder build;
};

const Shape kShapes[] = {
    {"Cube.fbx", &BuildCube},           {"Quad.fbx", &BuildQuad},
    {"Plane.fbx", &BuildPlane},         {"New-Plane.fbx", &BuildPlane},
    {"Sphere.fbx", &BuildSphere},       {"New-Sphere.fbx", &BuildSphere},
    {"Cylinder.fbx", &BuildCylinder},   {"New-Cylinder.fbx", &BuildCylinder},
    {"Capsule.fbx", &BuildCapsule},     {"New-Capsule.fbx", &BuildCapsule},
    {"icosphere.fbx", &BuildIcosphere}, {"icosahedron.fbx", &BuildIcosahedron},
    {"pyramid.fbx", &BuildPyramid},
};

// Names must match exactly, case included. Null matches nothing, and the result points into the
// constant table, so it stays valid.
const Shape* FindShape(const char* name)
{
    for (const Shape& shape : kShapes)
    {
        if (name != nullptr && std::strcmp(shape.name, name) == 0)
            return &shape;
    }
    return nullptr;
}
} // namespace PrimitiveMeshesDetail

bool IsPrimitiveMeshName(const char* resourceName)
{
    return PrimitiveMeshesDetail::FindShape(resourceName) != nullptr;
}

bool BuildPrimitiveMesh(const char* resourceName, Mesh& mesh)
{
    using namespace PrimitiveMeshesDetail;
    // The lookup precedes any change, so an unknown name leaves the mesh as it was.
    const Shape* shape = FindShape(resourceName);
    if (shape == nullptr)
        return false;
    Geometry g;
    shape->build(g);
    const std::vector<Vector4f> tangents = ComputeTangents(g);
    const int count = int(g.positions.size());
    mesh.Clear(false);
    mesh.SetVertices(g.positions.data(), UInt32(count));
    mesh.SetNormals(g.normals.data(), count);
    mesh.SetUVs(0, g.uvs.data(), count);
    mesh.SetTangents(tangents.data(), count);
    mesh.SetTriangles(g.indices.data(), UInt32(g.indices.size()), 0);
    mesh.RecalculateBounds();
    return true;
}
