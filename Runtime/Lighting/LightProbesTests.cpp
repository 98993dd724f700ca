// The light-probe asset: locating a position by walking the cells, blending the corner probes,
// outer cells beyond the hull, realtime output, the probe-set index and the stored form.
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace LightProbesTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

struct Probes
{
    Probes()
        : probes(
              static_cast<LightProbes*>(Object::Produce(ClassID(LightProbes), 0, kMemBaseObject, kCreateObjectDefault)))
    {
    }
    ~Probes() { DestroySingleObject(probes); }
    LightProbes* operator->() const { return probes; }
    LightProbes& operator*() const { return *probes; }
    LightProbes* probes;
};

// Probe k's red constant term is k + 1.
void AddProbe(LightProbes& probes, const Vector3f& position)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.m_Coefficients[0] = float(probes.GetProbeCount() + 1);
    probes.GetPositions().push_back(position);
    probes.GetHullRays().push_back(Vector3f::zero);
    probes.GetBakedCoefficients().push_back(sh);
}

ProbeCell InnerCell(SInt32 a, SInt32 b, SInt32 c, SInt32 d, const float m[9])
{
    ProbeCell cell;
    cell.indices[0] = a;
    cell.indices[1] = b;
    cell.indices[2] = c;
    cell.indices[3] = d;
    for (int i = 0; i < 9; ++i)
        cell.matrix[i] = m[i];
    return cell;
}

// Two tetrahedra sharing the face x + y + z = 1: cell 0 with the origin as its fourth corner,
// cell 1 with (1, 1, 1).
void MakeTwoCells(LightProbes& probes)
{
    AddProbe(probes, Vector3f(1, 0, 0));
    AddProbe(probes, Vector3f(0, 1, 0));
    AddProbe(probes, Vector3f(0, 0, 1));
    AddProbe(probes, Vector3f(0, 0, 0));
    AddProbe(probes, Vector3f(1, 1, 1));
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float far[9] = {0.5F, -0.5F, -0.5F, -0.5F, 0.5F, -0.5F, -0.5F, -0.5F, 0.5F};
    ProbeCell near = InnerCell(0, 1, 2, 3, identity);
    near.neighbors[3] = 1;
    ProbeCell other = InnerCell(0, 1, 2, 4, far);
    other.neighbors[3] = 0;
    probes.GetCells().push_back(near);
    probes.GetCells().push_back(other);
}

float Interpolate(const LightProbes& probes, const Vector3f& position, int& cell, float weights[4])
{
    float hull = 0.0F;
    SphericalHarmonicsL2 sh;
    probes.InterpolateAt(position, 1.0F, cell, weights, hull, sh);
    return sh.m_Coefficients[0];
}

TEST(LightProbes, WithoutCellsNothingIsFound)
{
    Probes probes;
    AddProbe(*probes, Vector3f::zero);
    int cell = 3;
    float weights[4] = {9, 9, 9, 9};
    EXPECT_EQ(0.0F, Interpolate(*probes, Vector3f::zero, cell, weights));
    EXPECT_EQ(-1, cell);
    for (float weight : weights)
        EXPECT_EQ(0.0F, weight);
}

TEST(LightProbes, TheWalkFindsTheCellAndBlendsItsCorners)
{
    Probes probes;
    MakeTwoCells(*probes);
    const struct
    {
        int start;
        Vector3f position;
        int cell;
        float red;
    } cases[] = {
        {0, Vector3f(0.25F, 0.25F, 0.25F), 0, 2.5F},
        // Starts outside the cells restart at cell 0.
        {-5, Vector3f(0.25F, 0.25F, 0.25F), 0, 2.5F},
        {2, Vector3f(0.25F, 0.25F, 0.25F), 0, 2.5F},
        // Across the shared face: weights 0.2, 0.2, 0.2 and 0.4 of probe 4.
        {0, Vector3f(0.6F, 0.6F, 0.6F), 1, 3.2F},
        {1, Vector3f(0.6F, 0.6F, 0.6F), 1, 3.2F},
        // On a face of the cell (a weight of 0): accepted where the walk starts.
        {0, Vector3f(0.5F, 0.5F, 0.0F), 0, 1.5F},
    };
    for (const auto& c : cases)
    {
        int cell = c.start;
        float weights[4];
        EXPECT_NEAR(c.red, Interpolate(*probes, c.position, cell, weights), 1e-5F) << c.start;
        EXPECT_EQ(c.cell, cell) << c.start;
    }
}

TEST(LightProbes, AWalkBouncingBetweenTwoCellsStopsWithTheFirstCellsWeights)
{
    Probes probes;
    MakeTwoCells(*probes);
    // From cell 1 the smallest weight points back to cell 0; a third cell, never reached, keeps the
    // step limit (the cell count) from ending the walk first.
    probes->GetCells()[1].neighbors[2] = 0;
    probes->GetCells().push_back(ProbeCell());
    int cell = 0;
    float weights[4];
    // Weights (2, 2, 2, -5): 2 + 4 + 6 - 20.
    EXPECT_NEAR(-8.0F, Interpolate(*probes, Vector3f(2, 2, 2), cell, weights), 1e-4F);
    EXPECT_EQ(0, cell);
    EXPECT_NEAR(-5.0F, weights[3], 1e-5F);
}

TEST(LightProbes, OuterCells)
{
    Probes probes;
    AddProbe(*probes, Vector3f(1, 0, 0));
    AddProbe(*probes, Vector3f(0, 1, 0));
    AddProbe(*probes, Vector3f(0, 0, 1));
    ProbeCell outer;
    outer.indices[0] = 0;
    outer.indices[1] = 1;
    outer.indices[2] = 2;
    // A quadratic cell whose coefficients are all zero: t = 0, the hull triangle itself.
    outer.indices[3] = -2;
    probes->GetCells().push_back(outer);

    int cell = 0;
    float weights[4];
    float hull = 1.0F;
    SphericalHarmonicsL2 sh;
    probes->InterpolateAt(Vector3f(0.2F, 0.2F, 0.2F), 1.0F, cell, weights, hull, sh);
    EXPECT_EQ(0, cell);
    EXPECT_EQ(0.0F, hull);
    EXPECT_NEAR(0.6F, weights[0], 1e-5F);
    EXPECT_NEAR(0.2F, weights[1], 1e-5F);
    EXPECT_EQ(0.0F, weights[3]);
    EXPECT_NEAR(0.6F + 0.4F + 0.6F, sh.m_Coefficients[0], 1e-5F);

    // On the inner side of the triangle's plane: (0, 0, 0, -1), towards neighbour 3.
    probes->InterpolateAt(Vector3f(1, 1, 1), 1.0F, cell, weights, hull, sh);
    EXPECT_EQ(-1.0F, weights[3]);
    EXPECT_EQ(0.0F, weights[0]);
    EXPECT_EQ(-2.0F, hull);
}

TEST(LightProbes, RealtimeOutputAddsToTheBakedProbes)
{
    Probes probes;
    AddProbe(*probes, Vector3f::zero);
    AddProbe(*probes, Vector3f(1, 0, 0));
    probes->GetBakedCoefficients().resize(1);
    SphericalHarmonicsL2 sh;
    // Beyond the baked coefficients without realtime output: nothing.
    probes->GetProbeCoefficients(1, 1.0F, sh);
    EXPECT_EQ(0.0F, sh.m_Coefficients[0]);

    float values[24] = {};
    values[12] = 2.0F; // probe 1, red constant
    const RealtimeProbeOutput output{values, 2};
    probes->SetRealtimeProbeOutput(&output);
    float wrongValues[12] = {};
    wrongValues[0] = 7.0F;
    const RealtimeProbeOutput wrongCount{wrongValues, 1};
    probes->SetRealtimeProbeOutput(&wrongCount);
    probes->GetProbeCoefficients(1, 0.5F, sh);
    EXPECT_EQ(1.0F, sh.m_Coefficients[0]);
    probes->GetProbeCoefficients(0, 0.5F, sh);
    EXPECT_EQ(1.0F, sh.m_Coefficients[0]);
    probes->SetRealtimeProbeOutput(nullptr);
    probes->GetProbeCoefficients(1, 0.5F, sh);
    EXPECT_EQ(0.0F, sh.m_Coefficients[0]);
}

TEST(LightProbes, ProbeSetsAreFoundByTheirExactHash)
{
    Probes probes;
    for (int i = 0; i < 5; ++i)
    {
        ProbeSetRange set;
        set.hash.bytes[15] = UInt8(40 - i * 8);
        set.hash.bytes[0] = UInt8(i % 2);
        set.offset = i * 10;
        set.count = 10;
        probes->GetProbeSets().push_back(set);
    }
    probes->RebuildProbeSetIndex();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(i * 10, probes->FindProbeSetOffset(probes->GetProbeSets()[i].hash));
    Hash128 almost = probes->GetProbeSets()[2].hash;
    almost.bytes[15] ^= 1;
    EXPECT_EQ(-1, probes->FindProbeSetOffset(almost));
}

TEST(LightProbes, StoredFormRoundTripsThroughEveryReader)
{
    Probes probes;
    MakeTwoCells(*probes);
    for (int i = 1; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
        probes->GetBakedCoefficients()[4].m_Coefficients[i] = float(i) * 0.5F;

    const std::vector<UInt8> bytes = WriteObjectBytes(*probes);
    TypeTree tree;
    BuildObjectTypeTree(*probes, tree);
    const std::string description = DescribeTypeTree(tree);
    EXPECT_NE(std::string::npos, description.find("sh[ 0] float"));
    EXPECT_NE(std::string::npos, description.find("sh[ 9] float"));
    EXPECT_NE(std::string::npos, description.find("sh[26] float"));

    // Every stored value is a 32-bit word (no name, no probe-set hashes): swapping each one gives
    // the other byte order's form.
    std::vector<UInt8> swapped = bytes;
    ASSERT_EQ(0U, swapped.size() % 4);
    for (size_t i = 0; i < swapped.size(); i += 4)
    {
        std::swap(swapped[i], swapped[i + 3]);
        std::swap(swapped[i + 1], swapped[i + 2]);
    }

    for (int reader = 0; reader < 3; ++reader)
    {
        Probes copy;
        if (reader == 0)
            EXPECT_EQ(bytes.size(), ReadObjectBytes(*copy, bytes));
        else if (reader == 1)
            EXPECT_EQ(swapped.size(), ReadObjectBytes(*copy, swapped, kSwapEndianess, true));
        else
            EXPECT_EQ(bytes.size(), ReadObjectConverted(*copy, tree, bytes));
        ASSERT_EQ(5, copy->GetProbeCount()) << reader;
        ASSERT_EQ(2, copy->GetCellCount());
        EXPECT_EQ(13.0F, copy->GetBakedCoefficients()[4].m_Coefficients[26]);
        EXPECT_EQ(-0.5F, copy->GetCells()[1].matrix[3]);
        EXPECT_EQ(1, copy->GetCells()[0].neighbors[3]);
        int cell = 0;
        float weights[4];
        EXPECT_NEAR(3.2F, Interpolate(*copy, Vector3f(0.6F, 0.6F, 0.6F), cell, weights), 1e-5F);
    }
}
} // namespace LightProbesTests
