#pragma once
// The files of a scene's precomputed GI data: one per data part of each system and probe set, in
// the scene's GI folder, named by data hash ("00/000102....vis"; the three platform-specific kinds
// add a platform tag: "....iws.neo"). Each reader opens its file, streams it through an
// OrvexGeoStream and hands back a new object the caller owns.
//
//   Enlighten::RadSystemCore* core = nullptr;
//   if (ReadGIRadiosityCore(&core, "Assets/GI/Level", hash, -1)) ...
//
// Both failures log with the file's name relative to the folder: "Failed opening GI file: '%s'.\n"
// when the file does not open, "Failed reading from: '%s'.\n" when it does not decode. Main thread.

#include "Platform/Enlighten/EnlightenData.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <string>

// The engine's chart map: one int32 chart id per texel.
struct GIDataImage
{
    SInt32* pixels = nullptr; // width x height, label GI, alignment 16
    SInt32 width = 0;
    SInt32 height = 0;

    GIDataImage() = default;
    ~GIDataImage() { FreePixels(); }
    GIDataImage(const GIDataImage&) = delete;
    GIDataImage& operator=(const GIDataImage&) = delete;
    void FreePixels();
};

struct alignas(16) ProbePosition
{
    float value[4];
};

// The probe positions of a probe set, handed to the kit unchanged.
struct ProbeSetPositions
{
    dynamic_array<ProbePosition> positions;
};

// The stream the kit reads GI files through: one 4096-byte page aligned to the file's 4096-byte
// boundaries serves small reads; a request that does not fit one page goes straight to the file.
class OrvexGeoStream : public Geo::IGeoStream
{
public:
    enum
    {
        kPageSize = 4096
    };

    explicit OrvexGeoStream(FileAccessor& file) : m_File(file) {}
    // Writes the pending run first.
    ~OrvexGeoStream() override;

    size_t Write(const void* data, size_t elementSize, size_t count) override;
    size_t Read(void* data, size_t elementSize, size_t count) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_SecondFlag; }
    bool IsOk() const override { return m_Ok; }

    // The bytes from the position to the file's end.
    UInt64 GetRemainingBytes();

private:
    bool FlushPending();

    FileAccessor& m_File;
    bool m_Ok = true;
    bool m_SecondFlag = false;
    UInt64 m_Position = 0;
    UInt64 m_PageStart = 0;
    UInt64 m_PageCount = 0;
    bool m_Writing = false;
    UInt8 m_Page[kPageSize];
};

// "00/000102030405060708090a0b0c0d0e0f.<suffix>"
std::string BuildGIDataFileName(const Hash128& hash, const char* suffix);
// 0 "ref", 1 "sse", 2 "nil", 3 "ps3", 4 "nil", 5 and -1 "neo", anything else "nil".
const char* GetGIDataPlatformName(int platform);
std::string JoinGIDataPath(const std::string& folder, const std::string& name);
// Opens the file for reading; a folder under "archive:/" is tried again in "Lightmaps" two levels
// up. Logs "Failed opening GI file: '%s'.\n" when neither opens.
bool OpenGIDataFile(FileAccessor& file, const std::string& folder, const std::string& name);

// The engine's two formats, read from an open stream. Sizes and counts are checked against the
// bytes the file still holds before anything is allocated.
bool ReadGIDataImage(OrvexGeoStream& stream, GIDataImage& image);
bool ReadProbeSetPositions(OrvexGeoStream& stream, ProbeSetPositions& positions);

ProbeSetPositions* NewProbeSetPositions();
void DeleteProbeSetPositions(ProbeSetPositions* positions);
GIDataImage* NewGIDataImage();
void DeleteGIDataImage(GIDataImage* image);

// The readers: true with a new object in *out; false with *out null (the file did not decode) or
// unchanged (the file did not open).
bool ReadGIInputWorkspace(Enlighten::InputWorkspace** out, const std::string& folder, const Hash128& hash,
                          int platform);
bool ReadGIVisibilityData(Enlighten::VisibilityData** out, const std::string& folder, const Hash128& hash,
                          int platform);
bool ReadGIRadiosityCore(Enlighten::RadSystemCore** out, const std::string& folder, const Hash128& hash, int platform);
bool ReadGIClusterAlbedoData(Enlighten::ClusterAlbedoWorkspaceMaterialData** out, const std::string& folder,
                             const Hash128& hash, int platform);
bool ReadGIDirectionalityImage(Geo::GeoRGBXTexture** out, const std::string& folder, const Hash128& hash, int platform);
bool ReadGIChartMap(GIDataImage** out, const std::string& folder, const Hash128& hash, int platform);
bool ReadGIProbeSetCore(Enlighten::RadProbeSetCore** out, const std::string& folder, const Hash128& hash, int platform);
bool ReadGIProbePositions(ProbeSetPositions** out, const std::string& folder, const Hash128& hash, int platform);
