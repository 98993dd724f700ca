/*
 * Builds the files of a GI system or probe set in memory and writes them under the names by which
 * the data store looks them up. MakeSystem fills each kit structure, serializes it and keeps only
 * the bytes, so one system can be written several times, with parts left out if a test wants that.
 * WriteSystem and WriteProbeSet both put their files on disk through WriteFile. Hashes and GUIDs
 * come from HashOf, so the same id gives the same names on every run.
 */
#pragma once
// Test support: the GI data files of small systems and probe sets written with the kit's own
// writers into a folder, as the data builder writes them.
//
//   GIDataFixtures::SystemFiles system = GIDataFixtures::MakeSystem(1, 4, 4);
//   GIDataFixtures::WriteSystem("mem:/gi/GI/Level", system);

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIOutputTextures.h"

#include <string>
#include <vector>

namespace GIDataFixtures
{
// Byte 0 is first and byte i is fill + i, cut to 8 bits: HashOf(1, 0x10) is 01 11 12 up to 1f.
// Different fills keep the data hash, the GUID and the instance of one id apart.
inline Hash128 HashOf(UInt8 first, UInt8 fill)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = UInt8(fill + i);
    hash.bytes[0] = first;
    return hash;
}

// Copies the bytes out, so the result outlives the stream.
inline std::vector<UInt8> Bytes(const Geo::MemoryStream& stream)
{
    return std::vector<UInt8>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// One system's files: its data hash, its GUID and the bytes of each part by suffix.
struct SystemFiles
{
    // Names the files, while guid is what the parts carry inside them.
    Hash128 radiosityHash;
    Hash128 guid;
    int width = 0, height = 0;
    // The first of each pair is the full suffix, such as "iws.neo", which WriteSystem compares
    // with its skip list.
    std::vector<std::pair<std::string, std::vector<UInt8>>> files;
};

// A system of width x height clusters, one per output and albedo texel, one material instance.
inline SystemFiles MakeSystem(UInt8 id, int width, int height)
{
    SystemFiles system;
    system.radiosityHash = HashOf(id, 0x10);
    system.guid = HashOf(id, 0x80);
    system.width = width;
    system.height = height;
    const Geo::GeoGuid guid = HashToGuid(system.guid);
    const size_t clusters = size_t(width) * size_t(height);

    Enlighten::InputWorkspace* workspace = Enlighten::NewBlock<Enlighten::InputWorkspace>();
    workspace->guid = guid;
    workspace->clusters.Resize(clusters);
    // Lays the clusters out row by row on the plane y = 0. With a width of 4, cluster 5 stands at
    // x = 1, z = 1.
    for (size_t i = 0; i < clusters; ++i)
        workspace->clusters[i] = Enlighten::Cluster{{float(i % width), 0, float(i / width)}, {0, 1, 0}, 1};
    Enlighten::VisibilityData* visibility = Enlighten::NewBlock<Enlighten::VisibilityData>();
    visibility->guid = guid;
    visibility->visibility.Resize(clusters);
    Enlighten::RadSystemCore* core = Enlighten::NewBlock<Enlighten::RadSystemCore>();
    core->guid = guid;
    core->outputWidth = core->albedoWidth = width;
    core->outputHeight = core->albedoHeight = height;
    core->clusterCount = UInt32(clusters);
    core->outputClusters.Resize(clusters);
    core->albedoClusters.Resize(clusters);
    // Texel i of both the output and the albedo refers to cluster i, which works because all three
    // have width x height entries.
    for (size_t i = 0; i < clusters; ++i)
        core->outputClusters[i] = core->albedoClusters[i] = int32_t(i);
    // The system lists itself as its only source, so it needs no other system's files.
    core->sourceSystems.PushBack(guid);
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materials =
        Enlighten::NewBlock<Enlighten::ClusterAlbedoWorkspaceMaterialData>();
    materials->guid = guid;
    materials->instances.PushBack(HashToGuid(HashOf(id, 0xc0)));
    materials->clusterInstances.Resize(clusters);
    Geo::GeoRGBXTexture* image = Geo::GeoRGBXTexture::Create();
    image->Resize(width, height);
    // Gives the image bytes that depend on the id: they count up from 16 for id 1 and from 32 for
    // id 2, wrapping at 256.
    for (size_t i = 0; i < clusters * 4; ++i)
        image->GetPixels()[i] = UInt8(id * 16 + i);

    Geo::MemoryStream iws, vis, rsc, caw, rgb, ecm;
    Enlighten::WriteInputWorkspace(iws, *workspace);
    Enlighten::WriteVisibilityData(vis, *visibility);
    Enlighten::WriteRadSystemCore(rsc, *core);
    Enlighten::WriteClusterAlbedoWorkspaceMaterialData(caw, *materials);
    image->Save(rgb);
    // The chart map is the width and height as 32-bit integers, then one chart index per texel,
    // here 0 for all. A 4 x 2 system takes 8 + 8 x 4 = 40 bytes.
    const SInt32 size[2] = {width, height};
    ecm.Write(size, 4, 2);
    for (size_t i = 0; i < clusters; ++i)
    {
        const SInt32 chart = 0;
        ecm.Write(&chart, 4, 1);
    }
    // Copies the streams before they go out of scope. The suffixes must match those the readers
    // ask for.
    system.files = {{"iws.neo", Bytes(iws)}, {"vis", Bytes(vis)}, {"rsc.neo", Bytes(rsc)},
                    {"caw", Bytes(caw)},     {"rgb", Bytes(rgb)}, {"ecm", Bytes(ecm)}};
    // The image is given back through its own Release, the kit blocks through DeleteBlock.
    image->Release();
    Enlighten::DeleteBlock(materials);
    Enlighten::DeleteBlock(core);
    Enlighten::DeleteBlock(visibility);
    Enlighten::DeleteBlock(workspace);
    return system;
}

inline bool WriteFile(const std::string& folder, const Hash128& hash, const std::string& suffix,
                      const std::vector<UInt8>& bytes)
{
    const std::string name = BuildGIDataFileName(hash, suffix.c_str());
    // The file goes into a subfolder named by the first two characters of its name, which has to
    // exist before the write.
    CreateDirectoryRecursive(folder + "/" + name.substr(0, 2));
    return WriteBytesToFile(bytes.data(), bytes.size(), folder + "/" + name);
}

// Writes every part but those whose suffix is listed in skip.
inline void WriteSystem(const std::string& folder, const SystemFiles& system, const std::vector<std::string>& skip = {})
{
    for (const auto& file : system.files)
    {
        bool skipped = false;
        // Suffixes must match exactly: "rgb" skips the image, but "iws" would skip nothing.
        for (const std::string& s : skip)
            skipped = skipped || s == file.first;
        if (!skipped)
            WriteFile(folder, system.radiosityHash, file.first, file.second);
    }
}

// A probe set of count probes weighing cluster 0 of the source system.
inline void WriteProbeSet(const std::string& folder, const Hash128& hash, const Hash128& guid, const Hash128& source,
                          UInt32 count)
{
    Enlighten::RadProbeSetCore* core = Enlighten::NewBlock<Enlighten::RadProbeSetCore>();
    core->guid = HashToGuid(guid);
    core->probeCount = count;
    core->sourceSystems.PushBack(HashToGuid(source));
    for (UInt32 i = 0; i < count; ++i)
        core->weights.PushBack(Enlighten::ProbeWeight{i, 0, 0, 1.0F});
    Geo::MemoryStream rpc, pos;
    Enlighten::WriteRadProbeSetCore(rpc, *core);
    // The positions file is a 32-bit count followed by four floats per probe, so 3 probes take 4 +
    // 3 x 16 = 52 bytes.
    pos.Write(&count, 4, 1);
    for (UInt32 i = 0; i < count; ++i)
    {
        // Probe i stands at x = i, y = 1; the fourth float is left at 0.
        const float position[4] = {float(i), 1, 0, 0};
        pos.Write(position, 4, 4);
    }
    Enlighten::DeleteBlock(core);
    // Both files go under the same hash, since the store loads the pair by one hash.
    WriteFile(folder, hash, "rpc.neo", Bytes(rpc));
    WriteFile(folder, hash, "pos", Bytes(pos));
}
}
