#include "Runtime/UI/CanvasBuild.h"

#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace CanvasBuildTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

Object* NewMaterialStandIn()
{
    return Object::Produce(ClassID(TextAsset), 0, kMemBaseObject, kCreateObjectDefault);
}
} // namespace CanvasBuildTests

// Whether a material is live is decided on the main thread when the build is scheduled; filling
// on a worker reads only that record, so an object created or destroyed meanwhile cannot race.
TEST(CanvasBuild, MaterialLivenessIsDecidedBeforeTheFill)
{
    Object* live = CanvasBuildTests::NewMaterialStandIn();
    Object* gone = CanvasBuildTests::NewMaterialStandIn();
    const SInt32 goneID = gone->GetInstanceID();
    DestroySingleObject(gone);

    CanvasInstruction instruction;
    instruction.count = 3;
    instruction.materialIDs[0] = live->GetInstanceID();
    instruction.materialIDs[1] = goneID;
    instruction.materialIDs[2] = 0;
    for (int k = 0; k < 3; ++k)
    {
        instruction.subMeshes[k].indexCount = 6;
        instruction.subMeshes[k].vertexCount = 4;
    }
    instruction.rectA[0] = instruction.rectA[1] = 0.0F;
    instruction.rectB[0] = instruction.rectB[1] = 10.0F;
    instruction.rectA[2] = instruction.rectA[3] = -10.0F;
    instruction.rectB[2] = instruction.rectB[3] = 0.0F;

    // Not yet marked: nothing is taken for live.
    CanvasElement element;
    FillCanvasElement(element, instruction, 0, true);
    EXPECT_EQ(0, element.visible);

    MarkLiveCanvasMaterials(&instruction, 1);
    EXPECT_EQ(0x1, instruction.liveMaterials);
    struct Case
    {
        int subMesh;
        UInt8 visible;
    };
    for (Case c : {Case{0, 1}, Case{1, 0}, Case{2, 0}, Case{5, 0}})
    {
        FillCanvasElement(element, instruction, c.subMesh, true);
        EXPECT_EQ(c.visible, element.visible) << "sub-mesh " << c.subMesh;
    }

    // Destroyed after marking: the fill keeps what the main thread decided for this build.
    DestroySingleObject(live);
    FillCanvasElement(element, instruction, 0, true);
    EXPECT_EQ(1, element.visible);
    MarkLiveCanvasMaterials(&instruction, 1);
    EXPECT_EQ(0, instruction.liveMaterials);
}
