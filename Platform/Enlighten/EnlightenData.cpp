/*
 * Reads and writes the precomputed lighting blocks and the RGBX texture as raw binary streams. A
 * block is a header of magic, version and guid, followed by its sizes and arrays, and each writer
 * puts out the fields in the order its reader takes them. The readers chain their steps with &&,
 * so the first failure stops the reading, and Finish then either hands the block to the caller or
 * deletes it. Counts are held to limits before they size an array, and indices are checked before
 * a block is returned. The texture has its own smaller header and owns its pixels.
 */
#include "Platform/Enlighten/EnlightenData.h"

namespace Enlighten
{
namespace
{
// Shared by the five block kinds and compared for equality: raising it makes the readers turn away
// blocks written before.
constexpr uint32_t kBlockVersion = 1;
// Puts the first character in the lowest byte, so on a little-endian machine the four letters
// stand in the stream in reading order. The casts to uint8_t keep a negative char from spreading
// its sign into the higher bytes.
constexpr uint32_t MakeMagic(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}
constexpr uint32_t kInputWorkspaceMagic = MakeMagic('I', 'W', 'S', 'K');
constexpr uint32_t kVisibilityMagic = MakeMagic('V', 'I', 'S', 'D');
constexpr uint32_t kSystemCoreMagic = MakeMagic('R', 'S', 'C', 'R');
constexpr uint32_t kMaterialDataMagic = MakeMagic('C', 'A', 'W', 'M');
constexpr uint32_t kProbeSetMagic = MakeMagic('R', 'P', 'C', 'R');
// Arrays arrive in pieces of at most this many bytes, so storage follows the data that is there.
constexpr size_t kReadPieceBytes = 64 * 1024;

// Copies the bytes of the value as they lie in memory, so the stream has the byte order and layout
// of the machine that wrote it, and T must be a type that can be filled that way.
template<typename T>
bool ReadValue(Geo::IGeoStream& stream, T& value)
{
    return stream.Read(&value, sizeof(T), 1) == 1;
}

template<typename T>
bool WriteValue(Geo::IGeoStream& stream, const T& value)
{
    return stream.Write(&value, sizeof(T), 1) == 1;
}

// The guid is read only after the magic and the version have matched, so a block of another kind
// is refused before its content is touched.
bool ReadHeader(Geo::IGeoStream& stream, uint32_t magic, Geo::GeoGuid& guid)
{
    uint32_t readMagic = 0, version = 0;
    return ReadValue(stream, readMagic) && ReadValue(stream, version) && readMagic == magic &&
           version == kBlockVersion && ReadValue(stream, guid);
}

bool WriteHeader(Geo::IGeoStream& stream, uint32_t magic, const Geo::GeoGuid& guid)
{
    return WriteValue(stream, magic) && WriteValue(stream, kBlockVersion) && WriteValue(stream, guid);
}

// Grows the array piece by piece, so a large count at the head of a short stream fails after one
// piece too many instead of claiming the full size at once. With 4-byte elements a piece is 16384
// elements, and 40000 elements arrive as 16384, 16384 and 7232.
template<typename T>
bool ReadArray(Geo::IGeoStream& stream, Geo::GeoArray<T>& array, size_t count)
{
    // An element larger than a piece would give zero here and the loop would never advance, so at
    // least one is read at a time.
    const size_t piece = kReadPieceBytes / sizeof(T) > 0 ? kReadPieceBytes / sizeof(T) : 1;
    size_t done = 0;
    while (done < count)
    {
        const size_t n = count - done < piece ? count - done : piece;
        if (!array.Resize(done + n) || stream.Read(array.Data() + done, sizeof(T), n) != n)
            return false;
        done += n;
    }
    // Matters for a count of 0, where the loop does not run: the array is still set to empty.
    return array.Resize(count);
}

// An empty array counts as written without touching the stream; its count, where the format has
// one, is written by the caller.
template<typename T>
bool WriteArray(Geo::IGeoStream& stream, const Geo::GeoArray<T>& array)
{
    return array.Empty() || stream.Write(array.Data(), sizeof(T), array.Size()) == array.Size();
}

bool ReadCount(Geo::IGeoStream& stream, uint32_t& count, uint32_t limit)
{
    return ReadValue(stream, count) && count <= limit;
}

// The one way out of the readers once a block exists. The caller owns the block returned; after a
// failed step or a stream error the half-filled block is deleted and null is returned.
template<typename Block>
Block* Finish(Geo::IGeoStream& stream, Block* block, bool read)
{
    if (read && stream.IsOk())
        return block;
    DeleteBlock(block);
    return nullptr;
}

// Accepts 1 to kMaxTextureSide. Zero and negative sides are refused here, before they are
// multiplied into array sizes.
bool ValidSide(int32_t side)
{
    return side > 0 && uint32_t(side) <= kMaxTextureSide;
}
}

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t)
{
    InputWorkspace* block = NewBlock<InputWorkspace>();
    if (block == nullptr)
        return nullptr;
    uint32_t count = 0;
    const bool read = ReadHeader(stream, kInputWorkspaceMagic, block->guid) && ReadCount(stream, count, kMaxClusters) &&
                      ReadArray(stream, block->clusters, count);
    return Finish(stream, block, read);
}

VisibilityData* ReadVisibilityData(Geo::IGeoStream& stream)
{
    VisibilityData* block = NewBlock<VisibilityData>();
    if (block == nullptr)
        return nullptr;
    uint32_t count = 0;
    // The count must be read before the array that uses it; the && keeps that order and skips the
    // array when the count is over the limit.
    const bool read = ReadHeader(stream, kVisibilityMagic, block->guid) && ReadCount(stream, count, kMaxClusters) &&
                      ReadArray(stream, block->visibility, count);
    return Finish(stream, block, read);
}

// Reads the sizes first, then the arrays that depend on them, and last checks the indices across
// the whole block. The second parameter is not used.
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t)
{
    RadSystemCore* block = NewBlock<RadSystemCore>();
    if (block == nullptr)
        return nullptr;
    uint32_t sources = 0, formFactors = 0;
    bool read = ReadHeader(stream, kSystemCoreMagic, block->guid) && ReadValue(stream, block->outputWidth) &&
                ReadValue(stream, block->outputHeight) && ReadValue(stream, block->albedoWidth) &&
                ReadValue(stream, block->albedoHeight) && ValidSide(block->outputWidth) &&
                ValidSide(block->outputHeight) && ValidSide(block->albedoWidth) && ValidSide(block->albedoHeight) &&
                ReadCount(stream, block->clusterCount, kMaxClusters);
    // The two cluster maps have no count in the stream: their lengths are width times height,
    // which is why the sides were validated above. At least one source system is required, as the
    // check of sourceSystems[0] below reads it.
    read = read && ReadArray(stream, block->outputClusters, size_t(block->outputWidth) * size_t(block->outputHeight)) &&
           ReadArray(stream, block->albedoClusters, size_t(block->albedoWidth) * size_t(block->albedoHeight)) &&
           ReadCount(stream, sources, kMaxSourceSystems) && sources > 0 &&
           ReadArray(stream, block->sourceSystems, sources) && ReadCount(stream, formFactors, kMaxFormFactors) &&
           ReadArray(stream, block->formFactors, formFactors);
    if (read)
    {
        // Every index must name something that exists, so the solve never checks again.
        for (size_t i = 0; read && i < block->outputClusters.Size(); ++i)
            read = block->outputClusters[i] >= -1 && block->outputClusters[i] < int32_t(block->clusterCount);
        // As with the output map, -1 is allowed beside the indices 0 to clusterCount - 1; with 10
        // clusters, 9 passes and 10 fails.
        for (size_t i = 0; read && i < block->albedoClusters.Size(); ++i)
            read = block->albedoClusters[i] >= -1 && block->albedoClusters[i] < int32_t(block->clusterCount);
        for (size_t i = 0; read && i < block->formFactors.Size(); ++i)
        {
            const FormFactor& f = block->formFactors[i];
            // The target is checked against this system's own clusters. The source cluster is held
            // only to the general limit, because the block records no cluster counts for its
            // source systems. A factor that is not a number fails both comparisons and is refused.
            read = f.targetCluster < block->clusterCount && f.sourceSystem < sources &&
                   f.sourceCluster < kMaxClusters && f.factor >= 0.0F && f.factor <= 1.0F;
        }
        // The first source system must be the system itself, so source index 0 refers to the
        // block's own guid.
        read = read && block->sourceSystems[0] == block->guid;
    }
    return Finish(stream, block, read);
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, uint32_t)
{
    ClusterAlbedoWorkspaceMaterialData* block = NewBlock<ClusterAlbedoWorkspaceMaterialData>();
    if (block == nullptr)
        return nullptr;
    uint32_t instances = 0, clusters = 0;
    bool read = ReadHeader(stream, kMaterialDataMagic, block->guid) &&
                ReadCount(stream, instances, kMaxMaterialInstances) && ReadArray(stream, block->instances, instances) &&
                ReadCount(stream, clusters, kMaxClusters) && ReadArray(stream, block->clusterInstances, clusters);
    // Clusters name their material instance by index; with no instances, a single cluster entry is
    // enough to refuse the block.
    for (size_t i = 0; read && i < block->clusterInstances.Size(); ++i)
        read = block->clusterInstances[i] < instances;
    return Finish(stream, block, read);
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t)
{
    RadProbeSetCore* block = NewBlock<RadProbeSetCore>();
    if (block == nullptr)
        return nullptr;
    uint32_t sources = 0, weights = 0;
    bool read = ReadHeader(stream, kProbeSetMagic, block->guid) && ReadCount(stream, block->probeCount, kMaxProbes) &&
                ReadCount(stream, sources, kMaxSourceSystems) && ReadArray(stream, block->sourceSystems, sources) &&
                ReadCount(stream, weights, kMaxFormFactors) && ReadArray(stream, block->weights, weights);
    // Unlike a system core, a probe set may have no source systems, but then it can hold no
    // weights either. Weights have a lower bound of 0 and no upper one.
    for (size_t i = 0; read && i < block->weights.Size(); ++i)
    {
        const ProbeWeight& w = block->weights[i];
        read = w.probe < block->probeCount && w.sourceSystem < sources && w.sourceCluster < kMaxClusters &&
               w.weight >= 0.0F;
    }
    return Finish(stream, block, read);
}

// The count is written as 32 bits because ReadCount takes it back at that width. The writers do
// not apply the readers' limits, so a block that exceeds them is written but will not load.
bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& block)
{
    return WriteHeader(stream, kInputWorkspaceMagic, block.guid) &&
           WriteValue(stream, uint32_t(block.clusters.Size())) && WriteArray(stream, block.clusters);
}

bool WriteVisibilityData(Geo::IGeoStream& stream, const VisibilityData& block)
{
    return WriteHeader(stream, kVisibilityMagic, block.guid) && WriteValue(stream, uint32_t(block.visibility.Size())) &&
           WriteArray(stream, block.visibility);
}

// The cluster maps go out without a count, so they must hold exactly width times height entries;
// with any other length the reader would take the following fields from the wrong place.
bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& block)
{
    return WriteHeader(stream, kSystemCoreMagic, block.guid) && WriteValue(stream, block.outputWidth) &&
           WriteValue(stream, block.outputHeight) && WriteValue(stream, block.albedoWidth) &&
           WriteValue(stream, block.albedoHeight) && WriteValue(stream, block.clusterCount) &&
           WriteArray(stream, block.outputClusters) && WriteArray(stream, block.albedoClusters) &&
           WriteValue(stream, uint32_t(block.sourceSystems.Size())) && WriteArray(stream, block.sourceSystems) &&
           WriteValue(stream, uint32_t(block.formFactors.Size())) && WriteArray(stream, block.formFactors);
}

bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& block)
{
    return WriteHeader(stream, kMaterialDataMagic, block.guid) &&
           WriteValue(stream, uint32_t(block.instances.Size())) && WriteArray(stream, block.instances) &&
           WriteValue(stream, uint32_t(block.clusterInstances.Size())) && WriteArray(stream, block.clusterInstances);
}

bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& block)
{
    return WriteHeader(stream, kProbeSetMagic, block.guid) && WriteValue(stream, block.probeCount) &&
           WriteValue(stream, uint32_t(block.sourceSystems.Size())) && WriteArray(stream, block.sourceSystems) &&
           WriteValue(stream, uint32_t(block.weights.Size())) && WriteArray(stream, block.weights);
}

// Kind 0 is the output texture and kind 1 the albedo texture. With a null core or another kind it
// returns false and leaves width and height as they were.
bool GetTextureSize(const RadSystemCore* core, int kind, int& width, int& height)
{
    if (core == nullptr || (kind != 0 && kind != 1))
        return false;
    width = kind == 0 ? core->outputWidth : core->albedoWidth;
    height = kind == 0 ? core->outputHeight : core->albedoHeight;
    return true;
}
}

namespace Geo
{
namespace
{
constexpr uint32_t kTextureMagic = uint32_t('R') | (uint32_t('G') << 8) | (uint32_t('B') << 16) | (uint32_t('X') << 24);
// Bounds the storage as well: 4096 x 4096 pixels of 4 bytes are 64 MiB, far within what the size
// computations can hold.
constexpr int32_t kMaxImageSide = 4096;
}

// Builds the object in memory from the Geo allocator, so it must be given back with Release and
// not with delete. Null when the allocation fails.
GeoRGBXTexture* GeoRGBXTexture::Create()
{
    void* memory = GEO_ALLOCATE(sizeof(GeoRGBXTexture), alignof(GeoRGBXTexture), "GeoRGBXTexture");
    return memory != nullptr ? new (memory) GeoRGBXTexture() : nullptr;
}

// The destructor runs first, while the memory is still there, and then the memory is freed; the
// pointer is dead after this call.
void GeoRGBXTexture::Release()
{
    this->~GeoRGBXTexture();
    GEO_FREE(this, "GeoRGBXTexture");
}

// The size changes only after the pixels could be resized, so a refused size leaves the old width
// and height in place. Zero sides are allowed.
bool GeoRGBXTexture::Resize(int width, int height)
{
    if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide ||
        !m_Pixels.Resize(size_t(width) * size_t(height) * 4))
        return false;
    m_Width = width;
    m_Height = height;
    return true;
}

bool GeoRGBXTexture::Load(IGeoStream& stream, int)
{
    // The old image is dropped before anything is read, so a failed load leaves an empty texture
    // and not the previous picture.
    m_Pixels.Clear();
    m_Width = m_Height = 0;
    uint32_t magic = 0;
    int32_t width = 0, height = 0;
    if (stream.Read(&magic, 4, 1) != 1 || magic != kTextureMagic || stream.Read(&width, 4, 1) != 1 ||
        stream.Read(&height, 4, 1) != 1 || width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    // One row at a time: the image grows only as far as the stream delivers.
    const size_t rowBytes = size_t(width) * 4;
    // With a width of 100 a row is 400 bytes: row 2 grows the pixels to 1200 and reads at offset
    // 800. A width of 0 skips the loop, as there is nothing to read.
    for (int32_t y = 0; y < height && rowBytes > 0; ++y)
    {
        if (!m_Pixels.Resize(rowBytes * size_t(y + 1)) ||
            stream.Read(m_Pixels.Data() + rowBytes * size_t(y), 1, rowBytes) != rowBytes)
        {
            m_Pixels.Clear();
            return false;
        }
    }
    if (!stream.IsOk())
    {
        m_Pixels.Clear();
        return false;
    }
    // Set last, so the size is never that of an image whose rows did not arrive in full.
    m_Width = width;
    m_Height = height;
    return true;
}

// Writes the 12-byte header Load expects (magic, width, height) and then the rows without gaps; an
// empty image is the header alone.
bool GeoRGBXTexture::Save(IGeoStream& stream) const
{
    const int32_t size[2] = {m_Width, m_Height};
    return stream.Write(&kTextureMagic, 4, 1) == 1 && stream.Write(size, 4, 2) == 2 &&
           (m_Pixels.Empty() || stream.Write(m_Pixels.Data(), 1, m_Pixels.Size()) == m_Pixels.Size());
}
}
