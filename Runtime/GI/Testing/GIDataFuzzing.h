#pragma once
// Test support: one fuzz input run through the GI data readers. The first byte chooses the kind of
// file ("iws", "vis", "rsc", "caw", "rgb", "ecm", "rpc", "pos"); the rest is the file, written
// under "mem:/gi_fuzz" and read back by the reader as the data store would. Shared by the fuzz
// target and the test that replays its seeds.

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include <cstddef>
#include <cstdint>
#include <string>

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

inline bool RunGIDataFuzzInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return false;
    const int kind = data[0] & 7;
    if (!WriteFuzzFile(kind, data + 1, size - 1))
        return false;
    const bool read = ReadFuzzFile(kind);
    DeleteFileOrDirectory(kFolder);
    return read;
}
}
