/*
 * Checks the stored form of a mesh byte for byte, and the ways it is read: in native order,
 * byte-swapped, compressed, duplicated, converted from older versions and damaged. One triangle
 * exists twice, as a live mesh from NewTriangleMesh and as hand-written bytes from
 * TriangleMeshBytes; the two must change together, and so must kSettingsAt, which tests use to
 * patch those bytes. Older data comes from small structs that produce both a type tree and
 * matching bytes for the converting read. RecordingPhysics takes the place of the global physics
 * module while it lives, so that collision mesh handles can be followed from creation to release.
 */
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace MeshTransferTestsDetail
{
const Vector3f kTrianglePositions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
// Twelve different byte values, so a swap or shift within a colour shows up in the byte
// comparison.
const ColorRGBA32 kTriangleColors[3] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8), ColorRGBA32(9, 10, 11, 12)};
// Where the four settings bytes start in the triangle's stored form: name 8, sub-meshes 4 + 44, blend
// shape offsets 4 + 40, frames 4 + 12, channels 4 + 24, full weights 4 + 4, bind poses 4 + 64, bone
// hashes 4 + 4, root hash 4.
const size_t kSettingsAt = 8 + 48 + 44 + 16 + 28 + 8 + 68 + 8 + 4;
const BoneWeights4 kTriangleWeights[3] = {
    {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5F, 0.5F, 0, 0}, {0, 1, 0, 0}}, {{0.25F, 0.75F, 0, 0}, {1, 0, 0, 0}}};

// A triangle with every kind of stored data: colours, bone weights, a bind pose with a
// translation, bone hashes and one blend shape.
MeshPtr NewTriangleMesh()
{
    MeshPtr mesh = NewTestMesh("tri");
    mesh->SetVertices(kTrianglePositions, 3);
    mesh->SetColors32(kTriangleColors, 3);
    const UInt32 indices[3] = {0, 1, 2};
    mesh->SetTriangles(indices, 3, 0);
    mesh->SetBoneWeights(kTriangleWeights, 3);
    Matrix4x4f pose = Matrix4x4f::identity;
    // Elements 12 to 14 hold the translation in memory, while the stored form goes row by row and
    // has them at float places 3, 7 and 11. Three different values reveal a transposed or
    // reordered matrix.
    pose[12] = 1.0F;
    pose[13] = 2.0F;
    pose[14] = 3.0F;
    mesh->SetBindPoses(&pose, 1);
    mesh->GetBoneNameHashes().push_back(7);
    mesh->SetRootBoneNameHash(9);
    BlendShapeData& shapes = mesh->GetWritableBlendShapes();
    // The last member, 2, is the vertex this offset applies to; it is stored after the nine
    // floats, which makes 40 bytes in all.
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 1), Vector3f::zero, Vector3f::zero, 2});
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.channels.push_back(MeshBlendShapeChannel{ConstantString("smile", kMemString), 0xABCD, 0, 1});
    shapes.fullWeights.push_back(100.0F);
    return mesh;
}

// Writes 20 bytes: a zero count, two floats, a zero byte length, then one byte padded to four. The
// stream is returned so that calls can be chained.
StoredBytes& EmptyFloatVector(StoredBytes& out)
{
    return out.Value(UInt32(0)).Value(0.0F).Value(0.0F).Int32(0).Value(UInt8(0)).Align();
}

// Like EmptyFloatVector but without the two floats, so 12 bytes.
StoredBytes& EmptyIntVector(StoredBytes& out)
{
    return out.Value(UInt32(0)).Int32(0).Value(UInt8(0)).Align();
}

StoredBytes& Floats(StoredBytes& out, std::initializer_list<float> values)
{
    for (float value : values)
        out.Value(value);
    return out;
}

// The triangle mesh as the stored form lays it out, written by hand in either byte order.
std::vector<UInt8> TriangleMeshBytes(bool bigEndian, std::vector<UInt8> convexBytes = {},
                                     std::vector<UInt8> triangleBytes = {})
{
    // The flag sets the byte order of everything written through Value and Int32; what goes
    // through Raw keeps its order, which is why colours, channel entries and collision bytes use
    // Raw.
    StoredBytes out(bigEndian);
    out.String("tri");
    // m_SubMeshes: firstByte, indexCount, topology, firstVertex, vertexCount, box.
    out.Int32(1).Value(UInt32(0)).Value(UInt32(3)).Int32(0).Value(UInt32(0)).Value(UInt32(3));
    // The box is stored as centre and half size: x and y run from 0 to 1, giving 0.5 and 0.5, and
    // z is flat.
    Floats(out, {0.5F, 0.5F, 0, 0.5F, 0.5F, 0});
    // m_Shapes: one offset, one frame (12 bytes), one channel (a name of 4 + 5 + 3 bytes), a full weight.
    out.Int32(1);
    Floats(out, {0, 0, 1, 0, 0, 0, 0, 0, 0}).Value(UInt32(2));
    // Two 4-byte numbers and two flag bytes make 10 bytes, which Align fills up to the 12 that
    // kSettingsAt counts on.
    out.Int32(1).Value(UInt32(0)).Value(UInt32(1)).Value(UInt8(0)).Value(UInt8(0)).Align();
    out.Int32(1).String("smile").Value(UInt32(0xABCD)).Int32(0).Int32(1);
    out.Int32(1).Value(100.0F);
    // m_BindPose, row by row: the translation is e03, e13, e23.
    out.Int32(1);
    Floats(out, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
    out.Int32(1).Value(UInt32(7)).Value(UInt32(9));
    // Compression, readable, keep vertices, keep indices; already aligned.
    out.Value(UInt8(0)).Value(UInt8(1)).Value(UInt8(0)).Value(UInt8(0)).Align();
    // Three 16-bit indices, then two zero bytes.
    out.Int32(6).Value(UInt16(0)).Value(UInt16(1)).Value(UInt16(2)).Align();
    out.Int32(3);
    for (const BoneWeights4& weights : kTriangleWeights)
    {
        // All four weights of a vertex come before its four bone indices, 32 bytes per vertex, so
        // the array ends aligned without an Align of its own.
        for (float w : weights.weight)
            out.Value(w);
        for (SInt32 b : weights.boneIndex)
            out.Int32(b);
    }
    // m_VertexData: positions and colours in one stream of 16 bytes per vertex.
    out.Value(UInt32(0x05)).Value(UInt32(3)).Int32(8);
    // Mask 0x05 sets bits 0 and 2, so only entries 0 and 2 are filled. Positions are three floats
    // at offset 0; colours follow at offset 12 with format 2 and four components. All eight
    // entries are stored, used or not.
    const UInt8 channels[8][4] = {{0, 0, 0, 3}, {0, 0, 0, 0}, {0, 12, 2, 4}, {}, {}, {}, {}, {}};
    out.Raw(channels, sizeof(channels));
    out.Int32(48);
    for (int v = 0; v < 3; ++v)
    {
        Floats(out, {kTrianglePositions[v].x, kTrianglePositions[v].y, kTrianglePositions[v].z});
        out.Raw(&kTriangleColors[v], 4);
    }
    out.Align();
    // An empty m_CompressedMesh.
    for (int i = 0; i < 4; ++i)
        EmptyFloatVector(out);
    // The order of float and integer vectors here must follow the order in which CompressedMesh
    // transfers its members; an uncompressed mesh still stores this whole empty block.
    for (int i = 0; i < 3; ++i)
        EmptyIntVector(out);
    EmptyFloatVector(out);
    EmptyIntVector(out);
    EmptyIntVector(out);
    out.Value(UInt32(0));
    Floats(out, {0.5F, 0.5F, 0, 0.5F, 0.5F, 0}).Int32(0);
    // The count is the unpadded size: three bytes are stored as a count of 3, the bytes and one
    // byte of padding. With the default empty vectors only the zero count is written.
    out.Int32(SInt32(convexBytes.size())).Raw(convexBytes.data(), convexBytes.size()).Align();
    out.Int32(SInt32(triangleBytes.size())).Raw(triangleBytes.data(), triangleBytes.size()).Align();
    return out.Bytes();
}

// A physics module that hands out numbered collision meshes and remembers what it was given.
class RecordingPhysics : public IPhysics
{
public:
    // The previous module is fetched in the initialiser, before the body installs this one; the
    // destructor puts it back. Nested instances must therefore end in reverse order of creation.
    RecordingPhysics() : m_Previous(GetIPhysics()) { SetIPhysics(this); }
    ~RecordingPhysics() override { SetIPhysics(m_Previous); }

    CollisionMesh* CreateCollisionMesh(int kind, const UInt8* bytes, size_t size) override
    {
        // Recorded as kind, colon, bytes, so one string comparison covers both which mesh was
        // asked for and what it was made from.
        created.push_back(std::to_string(kind) + ":" + std::string(bytes, bytes + size));
        return Next();
    }
    CollisionMesh* CookCollisionMesh(Mesh& mesh, int kind, const Matrix4x4f& transform, UInt32 flags) override
    {
        cooked.push_back(kind);
        EXPECT_EQ(Matrix4x4f::identity.GetPosition(), transform.GetPosition());
        return Next();
    }
    void ReleaseCollisionMesh(CollisionMesh* mesh) override { released.push_back(mesh); }

    // A handle is just the address of one byte in m_Handles, unique per number and never to be
    // dereferenced. The array allows eight handles per instance, numbered 0 to 7 in the order Next
    // gives them out.
    CollisionMesh* Handle(int number) { return reinterpret_cast<CollisionMesh*>(&m_Handles[number]); }

    std::vector<std::string> created;
    std::vector<int> cooked;
    std::vector<CollisionMesh*> released;

private:
    CollisionMesh* Next() { return Handle(m_Next++); }

    IPhysics* m_Previous;
    char m_Handles[8] = {};
    int m_Next = 0;
};

// Stored forms of older versions: a mesh keeping its vertices in separate arrays, and sub-meshes
// that name strips by a flag.
struct StoredOldSubMesh
{
    UInt32 firstByte = 0;
    UInt32 indexCount = 0;
    UInt32 firstVertex = 0;
    UInt32 vertexCount = 0;
    AABB localAABB = AABB(Vector3f::zero, Vector3f::zero);
    UInt32 isTriStrip = 0;

    // The type names match those of the real classes, so the type tree built from these structs
    // looks like one of a stored mesh.
    static const char* GetTypeString() { return "SubMesh"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 1 makes SubMesh::Transfer look for "isTriStrip" and derive the topology from it;
        // this struct stores no "topology" field at all.
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};

struct StoredOldMesh
{
    // Passed to SetVersion and not stored as a field. Up to 5 the mesh reads the separate vertex
    // arrays; above that it looks for "m_VertexData", which this struct does not store.
    int version = 5;
    std::string name = "old";
    std::vector<StoredOldSubMesh> subMeshes;
    std::vector<UInt8> indexBuffer;
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uv;

    static const char* GetTypeString() { return "Mesh"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(subMeshes, "m_SubMeshes");
        transfer.Transfer(indexBuffer, "m_IndexBuffer");
        transfer.Align();
        transfer.Transfer(vertices, "m_Vertices");
        transfer.Transfer(uv, "m_UV");
    }
};

void ReadStoredOldMesh(StoredOldMesh& stored, Mesh& mesh)
{
    // Tree and bytes come from the same object and the same Transfer, so they agree on fields and
    // version. The converting read needs both, as the fields the mesh asks for differ from those
    // stored here.
    TypeTree tree;
    BuildValueTree(stored, tree);
    const std::vector<UInt8> bytes = WriteBytes(0, [&](auto& transfer) { stored.Transfer(transfer); });
    ReadObjectConverted(mesh, tree, bytes);
}
} // namespace MeshTransferTestsDetail

TEST(MeshTransfer, TheStoredFormIsLaidOutFieldByFieldAndReadsBackEqual)
{
    using namespace MeshTransferTestsDetail;
    MeshPtr mesh = NewTriangleMesh();
    const std::vector<UInt8> written = WriteObjectBytes(*mesh);
    EXPECT_EQ(TriangleMeshBytes(false), written);

    MeshPtr copy = NewTestMesh("copy");
    // The returned size is the number of bytes consumed; equality shows that the read neither
    // stops early nor runs past the end.
    EXPECT_EQ(written.size(), ReadObjectBytes(*copy, written));
    EXPECT_EQ(written, WriteObjectBytes(*copy));
    // Reading uploads nothing, so it has to leave the geometry marked for a later upload.
    EXPECT_TRUE(copy->IsVerticesDirty());
    EXPECT_EQ(0, copy->GetBlendShapes().FindChannel("smile"));

    // Big-endian data comes out in native order: indices, floats and counts swapped, colour bytes not.
    MeshPtr swapped = NewTestMesh("swapped");
    const std::vector<UInt8> bigEndian = TriangleMeshBytes(true);
    // The index buffer and vertex data travel as plain bytes, so the mesh swaps them itself after
    // reading: index 1 arrives as 00 01 and becomes 01 00. Writing the result in native order then
    // has to give the same bytes as the original mesh.
    EXPECT_EQ(bigEndian.size(), ReadObjectBytes(*swapped, bigEndian, kSwapEndianess, true));
    EXPECT_EQ(written, WriteObjectBytes(*swapped));
}

TEST(MeshTransfer, ACompressedMeshStoresItsGeometryOnlyInTheCompressedForm)
{
    using namespace MeshTransferTestsDetail;
    MeshPtr mesh = NewTriangleMesh();
    const Vector3f irregular[3] = {{0.1234567F, 0, 0}, {1, 0.7654321F, 0}, {0, 1, 0.3333333F}};
    // Only the positions change. The prefix comparison below relies on the sub-mesh keeping the
    // box it already has, even though z now reaches 0.33.
    mesh->SetVertices(irregular, 3);
    mesh->SetMeshCompression(1);
    const std::vector<UInt8> written = WriteObjectBytes(*mesh);

    // Up to the settings the stored form is the raw one; then empty raw arrays and vertex data.
    std::vector<UInt8> prefix = TriangleMeshBytes(false);
    // Keeps the bytes up to and including the four settings, 232 + 4 = 236, then sets the first
    // setting, the compression level, to 1.
    prefix.resize(kSettingsAt + 4);
    prefix[kSettingsAt] = 1;
    // Must stop the test on failure, since the iterators below reach past the prefix.
    ASSERT_GT(written.size(), prefix.size());
    EXPECT_EQ(prefix, std::vector<UInt8>(written.begin(), written.begin() + prefix.size()));
    StoredBytes emptyRaw;
    // In order: index byte count, skin count, channel mask, vertex count and the number of channel
    // entries. The 32 zero bytes of entries and a zero data size follow, so an emptied vertex
    // block still takes up space.
    emptyRaw.Int32(0).Int32(0).Value(UInt32(0)).Value(UInt32(0)).Int32(8);
    const UInt8 zeroChannels[32] = {};
    emptyRaw.Raw(zeroChannels, sizeof(zeroChannels)).Int32(0);
    EXPECT_EQ(emptyRaw.Bytes(), std::vector<UInt8>(written.begin() + prefix.size(),
                                                   written.begin() + prefix.size() + emptyRaw.Bytes().size()));

    // Reading decodes the compressed form: the geometry comes back within 20 bits.
    MeshPtr read = NewTestMesh("read");
    ReadObjectBytes(*read, written);
    ASSERT_EQ(3u, read->GetVertexCount());
    Vector3f positions[3];
    read->GetVertices(positions);
    // An exact match would mean the positions had not gone through compression. With 20 bits over
    // a range of 1 a step is about 0.000001, well inside the tolerance checked next.
    EXPECT_NE(irregular[0].x, positions[0].x);
    EXPECT_NEAR(irregular[0].x, positions[0].x, 1e-5F);
    EXPECT_EQ(IndicesOf(*mesh, 0), IndicesOf(*read, 0));
    EXPECT_EQ(3u, read->GetBoneWeights().size());

    // Duplicating carries the raw geometry: nothing goes through compression.
    MeshPtr duplicate = NewTestMesh("duplicate");
    CopySerializedObject(*mesh, *duplicate);
    duplicate->GetVertices(positions);
    // Compared bit for bit, because even a rounding difference would mean the copy went through
    // the compressed form. The compression level itself still travels with the copy.
    EXPECT_EQ(0, std::memcmp(irregular, positions, sizeof(irregular)));
    EXPECT_EQ(1, duplicate->GetMeshCompression());
}

TEST(MeshTransfer, TheTypeTreeCarriesTheVersionsAndAlignment)
{
    MeshPtr mesh = NewTestMesh();
    TypeTree tree;
    BuildObjectTypeTree(*mesh, tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Mesh", root.GetType());
    EXPECT_EQ(8, root.GetNode().m_Version);
    EXPECT_EQ(2, FindTypeTreeNodeByPath(root, "m_SubMeshes.Array.data").GetNode().m_Version);
    // Align marks the field transferred just before it, so the four settings bytes carry the flag
    // on the last of them, "m_KeepIndices".
    for (const char* aligned : {"m_KeepIndices", "m_IndexBuffer", "m_VertexData", "m_BakedConvexCollisionMesh",
                                "m_BakedTriangleCollisionMesh"})
    {
        SCOPED_TRACE(aligned);
        EXPECT_NE(0u, FindTypeTreeNodeByPath(root, aligned).GetNode().m_MetaFlag & kAlignAfterMetaFlag);
    }
    EXPECT_EQ(0u, FindTypeTreeNodeByPath(root, "m_Skin").GetNode().m_MetaFlag & kAlignAfterMetaFlag);
    EXPECT_STREQ("CompressedMesh", FindTypeTreeNodeByPath(root, "m_CompressedMesh").GetType());
    EXPECT_STREQ("BoneInfluence", FindTypeTreeNodeByPath(root, "m_Skin.Array.data").GetType());
}

TEST(MeshTransfer, OlderSubMeshesAndSeparateVertexArraysAreConverted)
{
    using namespace MeshTransferTestsDetail;
    StoredOldMesh stored;
    stored.subMeshes.resize(2);
    stored.subMeshes[0].indexCount = 3;
    // Any value other than 0 counts as a strip, not just 1.
    stored.subMeshes[0].isTriStrip = 7;
    stored.subMeshes[1].firstByte = 6;
    stored.subMeshes[1].indexCount = 3;
    // Little-endian 16-bit indices 0, 1, 2, 3, 2, 1. The second sub-mesh starts at byte 6, which
    // is index 3, and so reads 3, 2, 1.
    stored.indexBuffer = {0, 0, 1, 0, 2, 0, 3, 0, 2, 0, 1, 0};
    stored.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    stored.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    MeshPtr mesh = NewTestMesh();
    ReadStoredOldMesh(stored, *mesh);

    EXPECT_STREQ("old", mesh->GetName());
    ASSERT_EQ(2u, mesh->CountSubMeshes());
    EXPECT_EQ(kPrimitiveTriangleStrip, mesh->GetSubMesh(0).topology);
    EXPECT_EQ(kPrimitiveTriangles, mesh->GetSubMesh(1).topology);
    EXPECT_EQ(4u, mesh->GetVertexCount());
    // The channel mask is built from the arrays that are not empty, so normals, colours and
    // tangents, absent here, get no channel.
    EXPECT_EQ((1U << kShaderChannelVertex) | (1U << kShaderChannelTexCoord0), mesh->GetChannelMask());
    EXPECT_EQ(kChannelFormatFloat, mesh->GetVertexData().GetChannel(kShaderChannelTexCoord0).format);
    Vector3f positions[4];
    mesh->GetVertices(positions);
    EXPECT_EQ(Vector3f(1, 1, 0), positions[2]);
    Vector2f uvs[4];
    mesh->GetUVs(0, 2, &uvs[0].x);
    EXPECT_EQ(Vector2f(0, 1), uvs[3]);
    EXPECT_EQ((std::vector<UInt32>{3, 2, 1}), IndicesOf(*mesh, 1));

    // A strip flag of 0 is a triangle list.
    StoredOldMesh noFlag;
    // Versions are checked per type: the mesh is current and skips the old vertex arrays, while
    // its sub-mesh is still version 1 and goes through the strip flag.
    noFlag.version = 8;
    noFlag.subMeshes.resize(1);
    MeshPtr current = NewTestMesh();
    ReadStoredOldMesh(noFlag, *current);
    EXPECT_EQ(kPrimitiveTriangles, current->GetSubMesh(0).topology);
    EXPECT_EQ(0u, current->GetVertexCount());
}

TEST(MeshTransfer, BakedCollisionBytesBecomeCollisionMeshesAndAreWrittenBackEmpty)
{
    using namespace MeshTransferTestsDetail;
    // Declared before the meshes so that it outlives them: their destruction still releases
    // handles into it.
    RecordingPhysics physics;
    MeshPtr mesh = NewTestMesh();
    ReadObjectBytes(*mesh, TriangleMeshBytes(false, {'c', 'v', 'x'}, {'t', 'r'}));
    EXPECT_EQ((std::vector<std::string>{"1:cvx", "0:tr"}), physics.created);
    EXPECT_EQ(physics.Handle(0), mesh->GetConvexCollisionMesh());
    EXPECT_EQ(physics.Handle(1), mesh->GetTriangleCollisionMesh());
    // The collision meshes the mesh now holds are not stored, so both byte arrays come out empty
    // again.
    EXPECT_EQ(TriangleMeshBytes(false), WriteObjectBytes(*mesh));

    // Reading again gives the physics module back the handles the mesh held.
    ReadObjectBytes(*mesh, TriangleMeshBytes(false, {'c', 'v', 'x', '2'}, {}));
    EXPECT_EQ(std::vector<CollisionMesh*>{physics.Handle(0)}, physics.released);
    EXPECT_EQ(physics.Handle(2), mesh->GetConvexCollisionMesh());
    EXPECT_EQ(physics.Handle(1), mesh->GetTriangleCollisionMesh());

    // Geometry changes mark them stale; destruction releases them, the triangle mesh first.
    const UInt32 indices[3] = {2, 1, 0};
    mesh->SetTriangles(indices, 3, 0);
    EXPECT_TRUE(mesh->IsCollisionStale());
    mesh.reset();
    EXPECT_EQ((std::vector<CollisionMesh*>{physics.Handle(0), physics.Handle(1), physics.Handle(2)}), physics.released);

    // Meshes that ask for cooked collision meshes get them after loading, once.
    MeshPtr cooked = NewTriangleMesh();
    cooked->SetMeshUsageFlags(Mesh::kCookConvexCollisionMesh | Mesh::kCookTriangleCollisionMesh);
    cooked->PostLoadOnLoadingThread();
    // The second call must cook nothing, as the mesh already holds both; the list below stays at
    // triangle (0), then convex (1).
    cooked->PostLoadOnLoadingThread();
    EXPECT_EQ((std::vector<int>{0, 1}), physics.cooked);
}

TEST(MeshTransfer, LoadedGeometryIsBroughtInRangeOfWhatTheMeshHolds)
{
    using namespace MeshTransferTestsDetail;
    // A sub-mesh past the end of its indices, an index beyond the vertices and weights for
    // too few vertices, as a damaged file may hold them.
    std::vector<UInt8> bytes = TriangleMeshBytes(false);
    // Name length, padded name, sub-mesh count and firstByte take 4 bytes each, so indexCount
    // starts at 16.
    const size_t indexCountAt = 4 + 4 + 4 + 4;
    const UInt32 tooMany = 5;
    std::memcpy(&bytes[indexCountAt], &tooMany, 4);
    // Past the four settings bytes and the 4-byte size of the index buffer. Two bytes further on
    // is the second index, which turns 0, 1, 2 into 0, 3, 2.
    const size_t indicesAt = kSettingsAt + 4 + 4;
    const UInt16 beyond = 3;
    std::memcpy(&bytes[indicesAt + 2], &beyond, 2);
    MeshPtr mesh = NewTestMesh();
    ReadObjectBytes(*mesh, bytes);
    LogCapture log;
    log.ExpectError("Mesh 'tri' has sub-meshes outside its index buffer or over one another; they are cut to it.");
    log.ExpectError("Mesh 'tri' has indices beyond its 3 vertices; they are set to 0.");
    // Reading takes the values as they are; the range checks run here. Five 16-bit indices need 10
    // bytes but the buffer has 6, so the count drops to 3, and index 3, beyond vertices 0 to 2,
    // becomes 0.
    mesh->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(3u, mesh->GetSubMesh(0).indexCount);
    EXPECT_EQ((std::vector<UInt32>{0, 0, 2}), IndicesOf(*mesh, 0));
}
