#pragma once
// Test support: one fuzz input run through the GI data readers. The first byte chooses the kind
// (its value modulo 9): 0 to 7 a file ("iws", "vis", "rsc", "caw", "rgb", "ecm", "rpc", "pos"), the
// rest being the file, written under "mem:/gi_fuzz" and read back by the reader as the data store
// would; 8 a scene of one system in one atlas, solved: the atlas's size and the system's two
// offsets as one signed byte each, then the system's "rsc" file, whose outputs the solve writes
// into the atlas's textures (an input workspace is made to fit the core). Shared by the fuzz target
// and the test that replays its seeds.

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIOutputTextures.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace GIDataFuzzing
{
inline const char* const kFolder = "mem:/gi_fuzz";
inline const char* const kSuffixes[8] = {"iws.neo", "vis", "rsc.neo", "caw", "rgb", "ecm", "rpc.neo", "pos"};

inline Hash128 FuzzHash()
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = UInt8(0xa0 + i);
    return hash;
}

// Writes the file of kind (0-7) into the fuzz folder.
inline bool WriteFuzzFile(int kind, const void* data, size_t size)
{
    const std::string name = BuildGIDataFileName(FuzzHash(), kSuffixes[kind & 7]);
    CreateDirectoryRecursive(std::string(kFolder) + "/" + name.substr(0, 2));
    return WriteBytesToFile(data, size, std::string(kFolder) + "/" + name);
}

// True when the reader of the kind accepted the bytes.
inline bool ReadFuzzFile(int kind)
{
    const Hash128 hash = FuzzHash();
    bool read = false;
    switch (kind & 7)
    {
        case 0:
        {
            Enlighten::InputWorkspace* part = nullptr;
            read = ReadGIInputWorkspace(&part, kFolder, hash, -1);
            Enlighten::DeleteBlock(part);
            break;
        }
        case 1:
        {
            Enlighten::VisibilityData* part = nullptr;
            read = ReadGIVisibilityData(&part, kFolder, hash, -1);
            Enlighten::DeleteBlock(part);
            break;
        }
        case 2:
        {
            Enlighten::RadSystemCore* part = nullptr;
            read = ReadGIRadiosityCore(&part, kFolder, hash, -1);
            Enlighten::DeleteBlock(part);
            break;
        }
        case 3:
        {
            Enlighten::ClusterAlbedoWorkspaceMaterialData* part = nullptr;
            read = ReadGIClusterAlbedoData(&part, kFolder, hash, -1);
            Enlighten::DeleteBlock(part);
            break;
        }
        case 4:
        {
            Geo::GeoRGBXTexture* part = nullptr;
            read = ReadGIDirectionalityImage(&part, kFolder, hash, -1);
            if (part != nullptr)
                part->Release();
            break;
        }
        case 5:
        {
            GIDataImage* part = nullptr;
            read = ReadGIChartMap(&part, kFolder, hash, -1);
            DeleteGIDataImage(part);
            break;
        }
        case 6:
        {
            Enlighten::RadProbeSetCore* part = nullptr;
            read = ReadGIProbeSetCore(&part, kFolder, hash, -1);
            Enlighten::DeleteBlock(part);
            break;
        }
        default:
        {
            ProbeSetPositions* part = nullptr;
            read = ReadGIProbePositions(&part, kFolder, hash, -1);
            DeleteProbeSetPositions(part);
            break;
        }
    }
    return read;
}

// The scene of kind 8 after its first byte; true when its core was read and the system solved.
inline bool RunGISceneFuzzInput(const uint8_t* data, size_t size)
{
    if (size < 3 || !WriteFuzzFile(2, data + 3, size - 3))
        return false;
    Enlighten::RadSystemCore* core = nullptr;
    const bool read = ReadGIRadiosityCore(&core, kFolder, FuzzHash(), -1);
    DeleteFileOrDirectory(kFolder);
    if (!read)
    {
        Enlighten::DeleteBlock(core);
        return false;
    }
    EnlightenSceneMapping mapping;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = int8_t(data[0]);
    atlas.atlasHash = FuzzHash();
    mapping.GetSystemAtlases().push_back(atlas);
    EnlightenSystemInformation system;
    system.atlasOffsetX = int8_t(data[1]);
    system.atlasOffsetY = int8_t(data[2]);
    system.inputSystemHash = GuidToHash(core->guid);
    system.radiositySystemHash = FuzzHash();
    mapping.GetSystems().push_back(system);

    Enlighten::InputWorkspace* workspace = Enlighten::NewBlock<Enlighten::InputWorkspace>();
    workspace->guid = core->guid;
    workspace->clusters.Resize(core->clusterCount);
    for (uint32_t i = 0; i < core->clusterCount; ++i)
        workspace->clusters[i] = Enlighten::Cluster{{float(i), 0, 0}, {0, 1, 0}, 1};
    GIAtlasTextures atlases;
    atlases.SetSources(&mapping, nullptr);
    Enlighten::UpdateManagerProperties properties;
    HLRTManager* manager = HLRTManager::Create(properties, atlases);
    Enlighten::CpuSystem* added = nullptr;
    bool solved = false;
    if (manager->AllocateSystem(core, workspace, nullptr, 1, added) && manager->AddSystem(added))
    {
        std::vector<float> sky(4 * 4 * 6 * 4, 0.5F);
        manager->SetEnvironment(core->guid, 4, sky.data());
        manager->Update();
        manager->Update();
        atlases.UploadChangedTextures();
        manager->RemoveAndDeleteSystem(core->guid);
        manager->Update();
        solved = true;
    }
    else
        delete added;
    manager->Release();
    atlases.ReleaseAll();
    Enlighten::DeleteBlock(workspace);
    Enlighten::DeleteBlock(core);
    return solved;
}

inline bool RunGIDataFuzzInput(const uint8_t* data, size_t size)
{
    // Until the memory file system is asked for, "mem:/" paths are the local disk's.
    static MemoryFileSystem* const s_Memory = GetFileSystem().GetMemoryFileSystem();
    (void)s_Memory;
    if (size == 0)
        return false;
    const int kind = data[0] % 9;
    if (kind == 8)
        return RunGISceneFuzzInput(data + 1, size - 1);
    if (!WriteFuzzFile(kind, data + 1, size - 1))
        return false;
    const bool read = ReadFuzzFile(kind);
    DeleteFileOrDirectory(kFolder);
    return read;
}
}
