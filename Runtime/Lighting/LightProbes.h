#pragma once
// LightProbes (class 258): baked lighting at scattered points of a scene, one second-order
// spherical harmonics probe per position. The positions are joined into a tetrahedral mesh; a
// position is located by walking from cell to cell and the corner probes are blended with its
// barycentric weights. Outside the probes' hull, open outer cells extend each hull triangle along
// per-probe hull rays. The global-illumination runtime may attach realtime probe output (first
// order, 12 floats a probe) that is added on top of the baked values, and looks its probe sets up
// through a hash index.
//
//   int cell = renderer's last cell;   float weights[4];   float t;   SphericalHarmonicsL2 sh;
//   probes->InterpolateAt(position, realtimeWeight, cell, weights, t, sh);
//
// The asset is immutable once loaded except the probe-set index and the realtime output pointer.
// Main thread only.

#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"

#include <utility>

// One cell of the probe mesh. An inner cell (a tetrahedron) has four probe corners and the 3 x 3
// matrix M (columns 0-2) that maps position - corner 3 to the first three barycentric weights.
// An outer cell has a hull triangle as its first three corners and a negative fourth: -1 when its
// blend parameter solves a cubic, any other negative value a quadratic; its 3 x 4 matrix maps
// (position, 1) to the polynomial's coefficients (A, B, C). Neighbour k lies across the face
// opposite corner k.
struct ProbeCell
{
    SInt32 indices[4] = {0, 0, 0, 0};
    SInt32 neighbors[4] = {-1, -1, -1, -1};
    // Four columns of three.
    float matrix[12] = {};

    static const char* GetTypeString() { return "ProbeCell"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetRange
{
    Hash128 hash;
    SInt32 offset = 0;
    SInt32 count = 0;

    static const char* GetTypeString() { return "ProbeSetRange"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(hash, "hash");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(count, "count");
    }
};

// The GI runtime's realtime probe output: 12 floats a probe (constant and linear terms per
// channel), owned by the GI runtime.
struct RealtimeProbeOutput
{
    const float* values = nullptr;
    int probeCount = 0;
};

class LightProbes : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(LightProbes, NamedObject)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit LightProbes(MemoryLabel label);

    // Rebuilds the probe-set index.
    void PostLoad(int mode) override;

    int GetProbeCount() const { return int(m_Positions.size()); }
    int GetCellCount() const { return int(m_Cells.size()); }

    // Blends the probes around the position into result (always cleared first). cellIndex carries
    // the caller's last cell as the start of the walk and receives the cell found (-1 without cells
    // or probes); weights receive the four weights of the last cell evaluated (zero when nothing
    // was found), hullParameter the outer cell's parameter.
    void InterpolateAt(const Vector3f& position, float realtimeWeight, int& cellIndex, float weights[4],
                       float& hullParameter, SphericalHarmonicsL2& result) const;
    // The baked coefficients of one probe (zero beyond them) plus the weighted realtime part;
    // always 1.
    int GetProbeCoefficients(int index, float realtimeWeight, SphericalHarmonicsL2& result) const;

    void RebuildProbeSetIndex();
    // The offset of the probe set with exactly that hash, or -1.
    SInt32 FindProbeSetOffset(const Hash128& hash) const;
    // Attaches output whose probe count equals the position count (otherwise nothing changes);
    // null detaches.
    void SetRealtimeProbeOutput(const RealtimeProbeOutput* output);

    // The probe data, as loaded (tests and the data builder fill them).
    dynamic_array<ProbeCell>& GetCells() { return m_Cells; }
    dynamic_array<Vector3f>& GetHullRays() { return m_HullRays; }
    dynamic_array<ProbeSetRange>& GetProbeSets() { return m_ProbeSets; }
    dynamic_array<Vector3f>& GetPositions() { return m_Positions; }
    dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() { return m_BakedCoefficients; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The four weights of the position in the cell; for an outer cell also its parameter.
    void ComputeCellWeights(const ProbeCell& cell, const Vector3f& position, float weights[4],
                            float& hullParameter) const;
    void ComputeOuterCellWeights(const ProbeCell& cell, const Vector3f& position, float weights[4],
                                 float& hullParameter) const;

    dynamic_array<ProbeCell> m_Cells;
    dynamic_array<Vector3f> m_HullRays;
    dynamic_array<ProbeSetRange> m_ProbeSets;
    dynamic_array<Vector3f> m_Positions;
    // (hash, probe set) sorted by hash.
    dynamic_array<std::pair<Hash128, ProbeSetRange>> m_ProbeSetIndex;
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients;
    RealtimeProbeOutput m_RealtimeOutput;
};

template<typename TransferFunction>
void ProbeCell::Transfer(TransferFunction& transfer)
{
    static const char* const kIndexNames[4] = {"index[0]", "index[1]", "index[2]", "index[3]"};
    static const char* const kNeighborNames[4] = {"neighbor[0]", "neighbor[1]", "neighbor[2]", "neighbor[3]"};
    static const char* const kMatrixNames[12] = {"matrix[0]", "matrix[1]", "matrix[2]",  "matrix[3]",
                                                 "matrix[4]", "matrix[5]", "matrix[6]",  "matrix[7]",
                                                 "matrix[8]", "matrix[9]", "matrix[10]", "matrix[11]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], kIndexNames[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], kNeighborNames[i]);
    for (int i = 0; i < 12; ++i)
        transfer.Transfer(matrix[i], kMatrixNames[i]);
}

template<typename TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Cells, "m_Cells");
    transfer.Transfer(m_HullRays, "m_HullRays");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
}
