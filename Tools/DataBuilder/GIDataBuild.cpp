/*
 * Turns the text of a GI description into files in a folder in two stages. First each line is
 * parsed into system and probe-set records, and a bad line ends the call before any precomputing
 * or writing. Then the systems are precomputed together, their files are written, and each probe
 * set is computed against the finished systems and written in turn. The parsed and the precomputed
 * systems share one index, which pairs a system's data hash with its result. The precomputed
 * systems stay alive until the last probe set is done and are released in one place, on success
 * and on failure.
 */
#include "Tools/DataBuilder/GIDataBuild.h"

#include "Platform/Enlighten/EnlightenPrecompute.h"
#include "Runtime/Core/Utilities/HexString.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/GI/Enlighten/GIOutputTextures.h"

#include <array>
#include <sstream>
#include <vector>

namespace GIDataBuildDetail
{
// Takes one word of exactly 32 hex digits, two for each of the 16 bytes, so "10" followed by
// thirty zeros gives 0x10 in bytes[0]. Length and digits are checked before the conversion, so a
// bad word leaves the hash untouched.
bool ReadHash(std::istream& in, Hash128& hash)
{
    std::string text;
    if (!(in >> text) || text.size() != 32)
        return false;
    for (char c : text)
        if (HexDigitValue(c) < 0)
            return false;
    HexStringToBytes(text.c_str(), 16, hash.bytes);
    return true;
}

// Consumes the next word whether or not it matches, so a mismatch can't be retried with another
// keyword; callers give up on the line instead.
bool Expect(std::istream& in, const char* word)
{
    std::string text;
    return (in >> text) && text == word;
}

bool ReadFloats(std::istream& in, float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!(in >> values[i]))
            return false;
    return true;
}

struct SystemLine
{
    Hash128 dataHash;
    Enlighten::PrecomputeSurface surface;
};

struct ProbeSetLine
{
    Hash128 dataHash;
    Geo::GeoGuid guid;
    UInt32 count = 0;
    // Three coordinates and a fourth float that stays 0, because the precompute takes its
    // positions as rows of four floats.
    std::vector<std::array<float, 4>> positions;
};
} // namespace GIDataBuildDetail

bool BuildGISceneData(const std::string& description, const std::string& folder, std::string& error)
{
    using namespace GIDataBuildDetail;
    std::vector<SystemLine> systems;
    std::vector<ProbeSetLine> probeSets;
    std::istringstream lines(description);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Counted before blank and '#' lines are skipped, so the number in a message is the line's
        // place in the text, starting at 1.
        ++number;
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#')
            continue;
        const std::string where = "GI description line " + std::to_string(number) + ": ";
        if (word == "system")
        {
            SystemLine system;
            Hash128 guid, material;
            Enlighten::PrecomputeSurface& s = system.surface;
            if (!ReadHash(in, system.dataHash) || !Expect(in, "guid") || !ReadHash(in, guid) ||
                !Expect(in, "material") || !ReadHash(in, material) || !Expect(in, "origin") ||
                !ReadFloats(in, s.origin, 3) || !Expect(in, "u") || !ReadFloats(in, s.edgeU, 3) || !Expect(in, "v") ||
                !ReadFloats(in, s.edgeV, 3) || !Expect(in, "size") || !(in >> s.resolutionU >> s.resolutionV))
            {
                error = where + "a system is 'system <hash> guid <hash> material <hash> origin x y z u x y z v x y z "
                                "size <u> <v>'.";
                return false;
            }
            // The product is taken in 64 bits so that two large sides can't overflow before the
            // comparison. The count is tested before the push, so the list never grows past
            // kMaxSourceSystems.
            if (s.resolutionU <= 0 || s.resolutionV <= 0 || s.resolutionU > int(Enlighten::kMaxTextureSide) ||
                s.resolutionV > int(Enlighten::kMaxTextureSide) ||
                SInt64(s.resolutionU) * s.resolutionV > SInt64(Enlighten::kMaxClusters) ||
                systems.size() >= Enlighten::kMaxSourceSystems)
            {
                error = where + "the system's size is beyond the GI limits.";
                return false;
            }
            s.guid = HashToGuid(guid);
            s.materialInstance = HashToGuid(material);
            systems.push_back(system);
        }
        else if (word == "probeset")
        {
            ProbeSetLine probeSet;
            Hash128 guid;
            if (!ReadHash(in, probeSet.dataHash) || !Expect(in, "guid") || !ReadHash(in, guid) ||
                !Expect(in, "probes") || !(in >> probeSet.count) || probeSet.count > Enlighten::kMaxProbes)
            {
                error = where + "a probe set is 'probeset <hash> guid <hash> probes <count>' (at most 65536).";
                return false;
            }
            probeSet.guid = HashToGuid(guid);
            probeSets.push_back(probeSet);
        }
        else if (word == "probe")
        {
            std::array<float, 4> position = {0, 0, 0, 0};
            // A probe belongs to the latest probe set above it. With "probes 2" the third probe
            // line is refused here, since 2 positions are already held.
            if (probeSets.empty() || probeSets.back().positions.size() >= probeSets.back().count ||
                !ReadFloats(in, position.data(), 3))
            {
                error = where + "a probe is 'probe x y z' within its probe set's count.";
                return false;
            }
            probeSets.back().positions.push_back(position);
        }
        else
        {
            error = where + "unknown line '" + word + "'.";
            return false;
        }
    }
    // Too many probes are caught at their own line, but too few show only once the whole text is
    // read. After this loop count equals the number of positions, which the conversion to a flat
    // array below relies on.
    for (const ProbeSetLine& probeSet : probeSets)
    {
        if (probeSet.positions.size() != probeSet.count)
        {
            error = "GI description: a probe set lists fewer probes than its count.";
            return false;
        }
    }
    // A description with neither systems nor probe sets succeeds and writes nothing. The comma
    // expression sets the message and yields false.
    if (systems.empty())
        return probeSets.empty() || (error = "GI description: probe sets need systems.", false);

    std::vector<Enlighten::PrecomputeSurface> surfaces;
    for (const SystemLine& system : systems)
        surfaces.push_back(system.surface);
    std::vector<Enlighten::PrecomputedSystem> built(systems.size());
    // The limit applies to the scene's clusters as a whole: two systems of 40 by 40 each pass
    // their own check but make 3200 together, above the limit of 2048.
    if (!Enlighten::PrecomputeSystems(surfaces.data(), int(surfaces.size()), built.data()))
    {
        error = "GI description: the scene has more than " + std::to_string(Enlighten::kMaxPrecomputeClusters) +
                " clusters.";
        return false;
    }
    bool written = true;
    // A failure ends the loop through its condition instead of a return, so control still reaches
    // the Release calls below.
    for (size_t i = 0; written && i < systems.size(); ++i)
        written = WriteGISystemFiles(folder, systems[i].dataHash, built[i]);
    for (size_t p = 0; written && p < probeSets.size(); ++p)
    {
        const ProbeSetLine& probeSet = probeSets[p];
        std::vector<float> flat;
        for (const auto& position : probeSet.positions)
            flat.insert(flat.end(), position.begin(), position.end());
        // Views the run of floats as rows of four, so probe p starts at flat[4 * p]. The view is
        // valid while flat is neither changed nor destroyed.
        const float(*positions)[4] = reinterpret_cast<const float(*)[4]>(flat.data());
        Enlighten::RadProbeSetCore* core = Enlighten::PrecomputeProbeSet(probeSet.guid, positions, int(probeSet.count),
                                                                         built.data(), int(built.size()));
        written = core != nullptr && WriteGIProbeSetFiles(folder, probeSet.dataHash, *core, positions, probeSet.count);
        Enlighten::DeleteBlock(core);
    }
    for (Enlighten::PrecomputedSystem& system : built)
        system.Release();
    if (!written && error.empty())
        error = "GI description: the GI data could not be written into '" + folder + "'.";
    return written;
}
