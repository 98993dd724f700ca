#include "Runtime/GI/Enlighten/GIDataWriter.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"

namespace
{
bool WriteStream(const std::string& folder, const Hash128& hash, const std::string& suffix,
                 const Geo::MemoryStream& stream, bool written)
{
    if (!written || !stream.IsOk())
        return false;
    const std::string name = BuildGIDataFileName(hash, suffix.c_str());
    const std::string path = folder + "/" + name;
    return CreateDirectoryRecursive(folder + "/" + name.substr(0, 2)) &&
           WriteBytesToFile(stream.GetData(), stream.GetSize(), path);
}
}

bool WriteGISystemFiles(const std::string& folder, const Hash128& radiosityHash,
                        const Enlighten::PrecomputedSystem& system)
{
    const std::string tag = GetGIDataPlatformName(-1);
    Geo::MemoryStream iws, vis, rsc, caw, rgb, ecm;
    const SInt32 size[2] = {system.core->albedoWidth, system.core->albedoHeight};
    bool chart = ecm.Write(size, 4, 2) == 2;
    for (SInt32 i = 0; chart && i < size[0] * size[1]; ++i)
    {
        const SInt32 id = 0;
        chart = ecm.Write(&id, 4, 1) == 1;
    }
    return WriteStream(folder, radiosityHash, "iws." + tag, iws,
                       Enlighten::WriteInputWorkspace(iws, *system.inputWorkspace)) &&
           WriteStream(folder, radiosityHash, "vis", vis, Enlighten::WriteVisibilityData(vis, *system.visibility)) &&
           WriteStream(folder, radiosityHash, "rsc." + tag, rsc, Enlighten::WriteRadSystemCore(rsc, *system.core)) &&
           WriteStream(folder, radiosityHash, "caw", caw,
                       Enlighten::WriteClusterAlbedoWorkspaceMaterialData(caw, *system.materials)) &&
           WriteStream(folder, radiosityHash, "rgb", rgb, system.directionality->Save(rgb)) &&
           WriteStream(folder, radiosityHash, "ecm", ecm, chart);
}

bool WriteGIProbeSetFiles(const std::string& folder, const Hash128& dataHash, const Enlighten::RadProbeSetCore& core,
                          const float (*positions)[4], UInt32 count)
{
    Geo::MemoryStream rpc, pos;
    bool written = pos.Write(&count, 4, 1) == 1;
    for (UInt32 i = 0; written && i < count; ++i)
        written = pos.Write(positions[i], 4, 4) == 4;
    return WriteStream(folder, dataHash, std::string("rpc.") + GetGIDataPlatformName(-1), rpc,
                       Enlighten::WriteRadProbeSetCore(rpc, core)) &&
           WriteStream(folder, dataHash, "pos", pos, written);
}
