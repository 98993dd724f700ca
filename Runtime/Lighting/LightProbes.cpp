/*
 * Blends probe lighting for a position by walking a mesh of cells. InterpolateAt asks
 * ComputeCellWeights for four weights per visited cell; outer cells go on to
 * ComputeOuterCellWeights, which solves a polynomial for how far the hull triangle moves along its
 * rays. The smallest weight picks the neighbour to step to, and the last cell's corners are summed
 * through GetProbeCoefficients. Probe sets are found separately, in a sorted copy that
 * RebuildProbeSetIndex has to refresh before FindProbeSetOffset sees a change.
 */
#include "Runtime/Lighting/LightProbes.h"

#include "Runtime/Core/Math/Geometry/MeshGeometryHelpers.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_CLASS(LightProbes, LightProbes, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(LightProbes)

namespace LightProbesDetail
{
// std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken out
// first: -8 becomes -(8^(1/3)) = -2.
double CubeRoot(double x)
{
    return x > 0.0 ? std::pow(x, 1.0 / 3.0) : -std::pow(-x, 1.0 / 3.0);
}

// The real root of t^3 + A t^2 + B t + C = 0 the outer cells use.
float SolveCubic(float A, float B, float C)
{
    const double a = double(A) / 3.0;
    // Substituting t = s - a removes the square term and leaves s^3 + 3ps + 2q = 0; the sign of d
    // tells one real root from three.
    const double p = double(B) / 3.0 - a * a;
    const double q = a * a * a - a * double(B) / 2.0 + double(C) / 2.0;
    const double d = p * p * p + q * q;
    if (d >= 0.0)
    {
        // For A = B = 0, C = -8: p = 0, q = -4, d = 16, u = CubeRoot(4 + 4) = 2 and t = 2.
        const double u = CubeRoot(std::sqrt(d) - q);
        return float(u - a - p / u);
    }
    // A negative d implies a negative p, so both square roots are real. Of the three real roots
    // this is the largest: t^3 - 3t = 0 gives 2 cos(30 degrees) = 1.732.
    return float(2.0 * std::sqrt(-p) * std::cos(std::acos(-q / std::sqrt(-p * p * p)) / 3.0) - a);
}

// The root of A t^2 + B t + C = 0 the outer cells use.
float SolveQuadratic(float A, float B, float C)
{
    // A vanishing A would divide by zero below, so the equation is solved as linear; if B vanishes
    // too, t is 0 and the hull triangle stays in place.
    if (std::fabs(A) < 1e-5F)
        return std::fabs(B) > 1e-5F ? -C / B : 0.0F;
    const float disc = B * B - 4.0F * A * C;
    if (disc < 0.0F)
        return 0.0F;
    // Takes the root with the positive square root: for t^2 - 3t + 2 = 0, disc = 1 and t = (1 + 3)
    // * 0.5 = 2, not 1.
    return (std::sqrt(disc) - B) * (0.5F / A);
}

bool IsValidProbe(SInt32 index, size_t count)
{
    return index >= 0 && size_t(index) < count;
}
} // namespace LightProbesDetail

LightProbes::LightProbes(MemoryLabel label)
    : NamedObject(label), m_Cells(kMemDynamicArray), m_HullRays(kMemDynamicArray), m_ProbeSets(kMemDynamicArray),
      m_Positions(kMemDynamicArray), m_ProbeSetIndex(kMemDynamicArray), m_BakedCoefficients(kMemDynamicArray)
{
}

void LightProbes::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The index is not part of Transfer, so it has to be built from the loaded sets.
    RebuildProbeSetIndex();
}

void LightProbes::ComputeOuterCellWeights(const ProbeCell& cell, const Vector3f& position, float weights[4],
                                          float& hullParameter) const
{
    using namespace LightProbesDetail;
    const size_t count = m_Positions.size();
    for (int k = 0; k < 3; ++k)
    {
        // Damaged data: a corner that is no probe leaves the position outside this cell.
        if (!IsValidProbe(cell.indices[k], count) || size_t(cell.indices[k]) >= m_HullRays.size())
        {
            weights[0] = weights[1] = weights[2] = 0.0F;
            weights[3] = -1.0F;
            hullParameter = 0.0F;
            return;
        }
    }
    const Vector3f& p0 = m_Positions[cell.indices[0]];
    const Vector3f& p1 = m_Positions[cell.indices[1]];
    const Vector3f& p2 = m_Positions[cell.indices[2]];
    // Signed distance from the hull plane, scaled by twice the triangle's area. Its sign depends
    // on the corner order, so reordering corners swaps inside and outside.
    const float side = Dot(position - p0, Cross(p2 - p0, p1 - p0));
    if (side < 0.0F)
    {
        weights[0] = weights[1] = weights[2] = 0.0F;
        // The only negative weight is the fourth, which makes the walk leave through neighbour 3.
        weights[3] = -1.0F;
        hullParameter = side;
        return;
    }
    const float* m = cell.matrix;
    float coefficients[3];
    for (int row = 0; row < 3; ++row)
        coefficients[row] = m[row] * position.x + m[3 + row] * position.y + m[6 + row] * position.z + m[9 + row];
    const float t = cell.indices[3] == -1 ? SolveCubic(coefficients[0], coefficients[1], coefficients[2])
                                          : SolveQuadratic(coefficients[0], coefficients[1], coefficients[2]);
    hullParameter = t;
    // Each corner slides along its own ray by the same t; the weights are then taken in the moved
    // triangle, whose plane should contain the position.
    const Vector3f q0 = p0 + m_HullRays[cell.indices[0]] * t;
    const Vector3f q1 = p1 + m_HullRays[cell.indices[1]] * t;
    const Vector3f q2 = p2 + m_HullRays[cell.indices[2]] * t;
    const Vector3f b = TriangleBarycentricCoordinates(q0, q1, q2, position);
    weights[0] = b.x;
    weights[1] = b.y;
    weights[2] = b.z;
    // With the fourth weight at zero, the walk can leave from here only sideways, across the face
    // of a negative weight.
    weights[3] = 0.0F;
}

void LightProbes::ComputeCellWeights(const ProbeCell& cell, const Vector3f& position, float weights[4],
                                     float& hullParameter) const
{
    if (cell.indices[3] < 0)
    {
        ComputeOuterCellWeights(cell, position, weights, hullParameter);
        return;
    }
    // The matrix is relative to corner 3, so only that index matters here; InterpolateAt checks
    // the others before blending.
    if (!LightProbesDetail::IsValidProbe(cell.indices[3], m_Positions.size()))
    {
        weights[0] = weights[1] = weights[2] = 0.0F;
        weights[3] = -1.0F;
        return;
    }
    const Vector3f d = position - m_Positions[cell.indices[3]];
    const float* m = cell.matrix;
    weights[0] = m[0] * d.x + m[3] * d.y + m[6] * d.z;
    weights[1] = m[1] * d.x + m[4] * d.y + m[7] * d.z;
    weights[2] = m[2] * d.x + m[5] * d.y + m[8] * d.z;
    // Barycentric weights sum to one, so the fourth follows: 0.2, 0.2 and 0.2 leave 0.4.
    weights[3] = 1.0F - weights[0] - weights[1] - weights[2];
}

void LightProbes::InterpolateAt(const Vector3f& position, float realtimeWeight, int& cellIndex, float weights[4],
                                float& hullParameter, SphericalHarmonicsL2& result) const
{
    result.SetZero();
    weights[0] = weights[1] = weights[2] = weights[3] = 0.0F;
    const int cellCount = int(m_Cells.size());
    if (cellCount == 0 || m_Positions.empty())
    {
        cellIndex = -1;
        return;
    }

    // A stale or unset index restarts at cell 0; a good guess from the last call shortens the
    // walk.
    int current = cellIndex < 0 || cellIndex >= cellCount ? 0 : cellIndex;
    int previous = -1;
    int beforePrevious = -1;
    for (int steps = 0;;)
    {
        // Evaluated before every exit test, so whichever way the loop ends, weights belong to the
        // current cell.
        ComputeCellWeights(m_Cells[current], position, weights, hullParameter);
        if (weights[0] >= 0.0F && weights[1] >= 0.0F && weights[2] >= 0.0F && weights[3] >= 0.0F)
            break;
        // Back where the walk was two steps ago: it would bounce between two cells.
        if (current == beforePrevious)
            break;
        // The comparisons are strict, so a tie goes to the later corner: (-0.1, -0.1, 0.6, 0.6)
        // picks 1.
        int opposite;
        if (weights[0] < weights[1] && weights[0] < weights[2] && weights[0] < weights[3])
            opposite = 0;
        else if (weights[1] < weights[2] && weights[1] < weights[3])
            opposite = 1;
        else if (weights[2] < weights[3])
            opposite = 2;
        else
            opposite = 3;
        const int next = m_Cells[current].neighbors[opposite];
        // At most cellCount cells are evaluated, which ends longer cycles too. At a missing
        // neighbour the walk stays put and the blend extrapolates with negative weights.
        if (++steps >= cellCount || next < 0 || next >= cellCount)
            break;
        beforePrevious = previous;
        previous = current;
        current = next;
    }
    cellIndex = current;

    const ProbeCell& cell = m_Cells[current];
    const int corners = cell.indices[3] < 0 ? 3 : 4;
    SphericalHarmonicsL2 coefficients;
    for (int k = 0; k < corners; ++k)
    {
        // A bad corner is left out without rescaling the remaining weights.
        if (!LightProbesDetail::IsValidProbe(cell.indices[k], m_Positions.size()))
            continue;
        GetProbeCoefficients(cell.indices[k], realtimeWeight, coefficients);
        result.AddWeighted(coefficients, weights[k]);
    }
}

int LightProbes::GetProbeCoefficients(int index, float realtimeWeight, SphericalHarmonicsL2& result) const
{
    if (index >= 0 && size_t(index) < m_BakedCoefficients.size())
        result = m_BakedCoefficients[index];
    else
        result.SetZero();
    // Probe k's floats start at k * 12. A probe without baked data still receives its realtime
    // part.
    if (m_RealtimeOutput.values != nullptr && index >= 0 && index < m_RealtimeOutput.probeCount)
        result.AddWeightedL1(m_RealtimeOutput.values + size_t(index) * 12, realtimeWeight);
    return 1;
}

void LightProbes::RebuildProbeSetIndex()
{
    m_ProbeSetIndex.clear();
    m_ProbeSetIndex.reserve(m_ProbeSets.size());
    for (const ProbeSetRange& set : m_ProbeSets)
        m_ProbeSetIndex.push_back(std::make_pair(set.hash, set));
    // Entries with equal hashes are all kept, in no fixed order, since std::sort is not stable.
    std::sort(m_ProbeSetIndex.begin(), m_ProbeSetIndex.end(),
              [](const std::pair<Hash128, ProbeSetRange>& a, const std::pair<Hash128, ProbeSetRange>& b) {
                  return a.first < b.first;
              });
}

SInt32 LightProbes::FindProbeSetOffset(const Hash128& hash) const
{
    auto found = std::lower_bound(
        m_ProbeSetIndex.begin(), m_ProbeSetIndex.end(), hash,
        [](const std::pair<Hash128, ProbeSetRange>& entry, const Hash128& key) { return entry.first < key; });
    // lower_bound stops at the first hash not below the key, which may be a larger one, hence the
    // equality test.
    if (found == m_ProbeSetIndex.end() || found->first != hash)
        return -1;
    return found->second.offset;
}

void LightProbes::SetRealtimeProbeOutput(const RealtimeProbeOutput* output)
{
    if (output == nullptr)
    {
        m_RealtimeOutput = RealtimeProbeOutput();
        return;
    }
    if (output->probeCount != GetProbeCount())
        return;
    // Copies the pointer and count, not the floats, so the array must stay alive while attached.
    m_RealtimeOutput = *output;
}
