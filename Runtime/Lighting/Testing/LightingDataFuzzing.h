#pragma once
// One fuzz input read as stored lighting data, as the engine uses it once loaded. The first byte
// picks the object (bit 2: a light-probe asset, else lightmap settings with their lightmaps and GI
// scene mapping) and the reader (bits 0-1: native, byte-swapped, or converting with the object's
// own tree, native or swapped); the rest is the object's stream. The object is then used: the
// settings take the scene's ranges, answer the mapping's lookups for every renderer and system
// and give the scene back; the asset rebuilds its probe-set index and interpolates at a few
// positions. Whatever was read is written and read back. Used by the fuzz target
// (FuzzLightingData.cpp) and by the test that replays its seeds (LightingDataFuzzSeedsTests.cpp),
// which also makes the seeds with MakeLightingDataSeeds.

#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/MemoryCacheWriter.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Objects/Serialize/TypeTreeBuilder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace LightingDataFuzzingDetail
{
inline void ReadStored(Object& object, const dynamic_array<UInt8>& bytes, int mode)
{
    const bool swapped = (mode & 1) != 0;
    MemoryCacheReader cache(bytes);
    if (mode >= 2)
    {
        TypeTree tree;
        TypeTreeBuilder builder(tree, 0);
        object.BuildTypeTree(builder);
        ConvertingReadTransfer transfer(swapped ? UInt32(kSwapEndianess) : 0u, kMemTempAlloc, tree.Root(), 0,
                                        UInt32(bytes.size()));
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(bytes.size()));
        object.ReadConverting(transfer);
        transfer.GetCachedReader().EndReading();
    }
    else if (swapped)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(bytes.size()));
        object.ReadBinarySwapped(transfer);
        transfer.GetCachedReader().EndReading();
    }
    else
    {
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(bytes.size()));
        object.ReadBinary(transfer);
        transfer.GetCachedReader().EndReading();
    }
}

inline dynamic_array<UInt8> WriteStored(Object& object)
{
    dynamic_array<UInt8> written(kMemTempAlloc);
    MemoryCacheWriter cache(written);
    BinaryWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    object.WriteBinary(writer);
    writer.GetCachedWriter().CompleteWriting();
    return written;
}

inline float UseLightmapSettings(LightmapSettings& settings)
{
    float sum = settings.GetLightmapDecodeValues().x + float(settings.GetLightmapTextureCache().size());
    const SInt32 scene = 7;
    settings.AssignSingleSceneRanges(scene);
    EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    for (const EnlightenRendererInformation& renderer : mapping.GetRenderers())
    {
        const Hash128 hash = mapping.GetSystemHashOfRenderer(renderer.renderer.GetInstanceID());
        sum += float(hash.bytes[0]);
        if (const EnlightenSystemAtlasInformation* atlas = mapping.FindSystemAtlas(hash))
            sum += float(atlas->atlasSize & 1);
        int first = 0, x = 0, y = 0;
        if (mapping.FindTerrainChunks(renderer.renderer.GetInstanceID(), first, x, y))
        {
            Vector4f scaleOffset;
            if (mapping.GetTerrainChunkScaleOffset(scaleOffset, renderer.renderer.GetInstanceID(), hash))
                sum += scaleOffset.x;
        }
    }
    for (int system = -1; system <= int(mapping.GetSystems().size()); ++system)
    {
        sum += float(mapping.GetRendererCountOfSystem(system) & 1);
        if (const EnlightenRendererInformation* renderer = mapping.GetFirstRendererOfSystem(system))
            sum += mapping.GetDynamicLightmapScaleOffset(nullptr, *renderer).x;
    }
    // The scene's range appended again after itself, then both given back.
    EnlightenSceneMapping copy;
    copy.GetSystems().assign(mapping.GetSystems().begin(), mapping.GetSystems().end());
    copy.GetRenderers().assign(mapping.GetRenderers().begin(), mapping.GetRenderers().end());
    copy.GetSystemAtlases().assign(mapping.GetSystemAtlases().begin(), mapping.GetSystemAtlases().end());
    copy.GetTerrainChunks().assign(mapping.GetTerrainChunks().begin(), mapping.GetTerrainChunks().end());
    if (!copy.GetSystems().empty())
        mapping.AppendScene(scene + 1, copy);
    sum += float(mapping.RemoveScene(mapping.FindSceneRange(scene)).delta);
    sum += float(mapping.RemoveScene(mapping.FindSceneRange(scene + 1)).delta);
    sum += float(settings.RemoveSceneLightmaps(scene).delta);
    return sum;
}

inline float UseLightProbes(LightProbes& probes)
{
    probes.PostLoad(0);
    float sum = 0.0F;
    for (const ProbeSetRange& set : probes.GetProbeSets())
        sum += float(probes.FindProbeSetOffset(set.hash) & 1);
    const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(0.5F, 0.25F, 0.25F), Vector3f(100, -50, 3)};
    for (const Vector3f& position : positions)
    {
        int cell = -5;
        float weights[4];
        float hull = 0.0F;
        SphericalHarmonicsL2 sh;
        probes.InterpolateAt(position, 1.0F, cell, weights, hull, sh);
        sum += sh.m_Coefficients[0] + float(cell & 1);
    }
    return sum;
}
} // namespace LightingDataFuzzingDetail

inline float RunLightingDataFuzzInput(const uint8_t* data, size_t size)
{
    using namespace LightingDataFuzzingDetail;
    if (size == 0)
        return 0.0F;
    const int mode = data[0] & 3;
    const bool probes = (data[0] & 4) != 0;
    const int classID = probes ? ClassID(LightProbes) : ClassID(LightmapSettings);
    const dynamic_array<UInt8> bytes(data + 1, data + size, kMemTempAlloc);
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->InitializeDefaults();
    ReadStored(*object, bytes, mode);
    float sum = probes ? UseLightProbes(*static_cast<LightProbes*>(object))
                       : UseLightmapSettings(*static_cast<LightmapSettings*>(object));

    // What was read writes and reads back.
    const dynamic_array<UInt8> written = WriteStored(*object);
    Object* copy = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    copy->InitializeDefaults();
    ReadStored(*copy, written, 0);
    sum += float(WriteStored(*copy).size() == written.size() ? 1 : 0);
    DestroySingleObject(copy);
    DestroySingleObject(object);
    return sum;
}

// The seeds: stored lightmap settings (lightmaps, a GI mapping of two systems with a terrain,
// light probes) and a light-probe asset of two cells, through each reader. Named by reader.
inline std::vector<std::pair<std::string, std::vector<UInt8>>> MakeLightingDataSeeds()
{
    using namespace LightingDataFuzzingDetail;
    std::vector<std::pair<std::string, std::vector<UInt8>>> seeds;

    LightmapSettings* settings = static_cast<LightmapSettings*>(
        Object::Produce(ClassID(LightmapSettings), 0, kMemBaseObject, kCreateObjectDefault));
    settings->InitializeDefaults();
    dynamic_array<LightmapData> lightmaps(3, LightmapData(), kMemTempAlloc);
    settings->SetLightmaps(lightmaps.data(), lightmaps.size());
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    for (int i = 0; i < 2; ++i)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = UInt32(i * 2);
        system.rendererSize = 2;
        system.atlasIndex = i;
        system.inputSystemHash.bytes[0] = UInt8(i + 1);
        mapping.GetSystems().push_back(system);
        EnlightenSystemAtlasInformation atlas;
        atlas.atlasSize = 64;
        atlas.firstSystemId = i;
        mapping.GetSystemAtlases().push_back(atlas);
        for (int r = 0; r < 2; ++r)
        {
            EnlightenRendererInformation renderer;
            renderer.systemId = i;
            renderer.renderer.SetInstanceID(10 + i * 2 + r);
            mapping.GetRenderers().push_back(renderer);
        }
    }
    EnlightenTerrainChunksInformation terrain;
    terrain.firstSystemId = 0;
    terrain.numChunksInX = 2;
    terrain.numChunksInY = 1;
    mapping.GetTerrainChunks().push_back(terrain);
    mapping.GetProbesets().push_back(Hash128());
    const dynamic_array<UInt8> settingsBytes = WriteStored(*settings);
    DestroySingleObject(settings);

    LightProbes* probes =
        static_cast<LightProbes*>(Object::Produce(ClassID(LightProbes), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f corners[] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1), Vector3f(0, 0, 0),
                                Vector3f(1, 1, 1)};
    for (const Vector3f& corner : corners)
    {
        probes->GetPositions().push_back(corner);
        probes->GetHullRays().push_back(corner);
        SphericalHarmonicsL2 sh;
        sh.SetZero();
        sh.m_Coefficients[0] = corner.x + 1.0F;
        probes->GetBakedCoefficients().push_back(sh);
    }
    ProbeCell inner;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        inner.indices[i] = i;
    for (int i = 0; i < 9; ++i)
        inner.matrix[i] = identity[i];
    inner.neighbors[3] = 1;
    ProbeCell outer;
    outer.indices[0] = 0;
    outer.indices[1] = 1;
    outer.indices[2] = 2;
    outer.indices[3] = -1;
    outer.matrix[9] = 1.0F;
    outer.neighbors[3] = 0;
    probes->GetCells().push_back(inner);
    probes->GetCells().push_back(outer);
    ProbeSetRange set;
    set.hash.bytes[15] = 3;
    set.count = 5;
    probes->GetProbeSets().push_back(set);
    const dynamic_array<UInt8> probeBytes = WriteStored(*probes);
    DestroySingleObject(probes);

    // The other byte order: every stored value is a 32-bit word but the hashes' and flags' single
    // bytes, which swapping only moves within their words (still sound data).
    auto swapWords = [](const dynamic_array<UInt8>& native) {
        dynamic_array<UInt8> swapped(native);
        for (size_t i = 0; i + 4 <= swapped.size(); i += 4)
        {
            std::swap(swapped[i], swapped[i + 3]);
            std::swap(swapped[i + 1], swapped[i + 2]);
        }
        return swapped;
    };
    const dynamic_array<UInt8> settingsSwapped = swapWords(settingsBytes);
    const dynamic_array<UInt8> probesSwapped = swapWords(probeBytes);

    const struct
    {
        const char* name;
        UInt8 selector;
        const dynamic_array<UInt8>* bytes;
    } forms[] = {{"lightmap-settings-native.bin", 0, &settingsBytes},
                 {"lightmap-settings-big-endian.bin", 1, &settingsSwapped},
                 {"lightmap-settings-converting.bin", 2, &settingsBytes},
                 {"light-probes-native.bin", 4, &probeBytes},
                 {"light-probes-big-endian.bin", 5, &probesSwapped},
                 {"light-probes-converting.bin", 6, &probeBytes}};
    for (const auto& form : forms)
    {
        std::vector<UInt8> seed(1, form.selector);
        seed.insert(seed.end(), form.bytes->begin(), form.bytes->end());
        seeds.emplace_back(form.name, std::move(seed));
    }
    return seeds;
}
