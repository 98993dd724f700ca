/*
 * Finds, opens and decodes the GI data files, which are named by the hash of the data they hold.
 * Each ReadGI function names a file suffix and a decoder and leaves the rest to ReadGIDataPart,
 * which opens the file, runs the decoder over a stream and reports failures. The stream keeps one
 * page that serves either reads or pending writes, so changing from writing to reading flushes it
 * first. Sizes read from the engine's own formats are checked against the bytes left in the file
 * before memory is taken for them. Objects handed out belong to the caller.
 */
#include "Runtime/GI/Enlighten/GIDataFiles.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Core/Utilities/HexString.h"

#include <algorithm>
#include <new>

namespace
{
const char kArchivePrefix[] = "archive:/";

// The format must hold exactly one %s, which receives the name.
void LogGIDataError(const char* format, const std::string& name)
{
    LogEntryToConsole(FormatString(format, name.c_str()).c_str(), 0, __FILE__, __LINE__, kError);
}

// For the kit blocks that differ by platform: "rsc" with platform 5 gives "rsc.neo".
std::string TaggedSuffix(const char* suffix, int platform)
{
    return std::string(suffix) + "." + GetGIDataPlatformName(platform);
}

// The reader pattern: open, stream, decode; decode (stream) answers the new object or null.
template<typename Result, typename Decode>
bool ReadGIDataPart(Result** out, const std::string& folder, const Hash128& hash, const std::string& suffix,
                    Decode decode)
{
    const std::string name = BuildGIDataFileName(hash, suffix.c_str());
    FileAccessor file;
    if (!OpenGIDataFile(file, folder, name))
        return false;
    // The decoder must free whatever it had built before it answers null, as nothing here can
    // reach a half-made object.
    Result* result = nullptr;
    {
        // The inner scope ends the stream before the file is closed, because the stream works
        // through a reference to that file.
        OrvexGeoStream stream(file);
        result = decode(stream);
    }
    file.Close();
    *out = result;
    // After a failed decode the caller's pointer is null, but when the file could not be opened it
    // keeps its earlier value. Callers should go by the returned bool.
    if (result == nullptr)
    {
        LogGIDataError("Failed reading from: '%s'.\n", name);
        return false;
    }
    return true;
}
}

void GIDataImage::FreePixels()
{
    ORVEX_FREE(kMemGI, pixels);
    // Cleared so that a later call cannot free the same block twice.
    pixels = nullptr;
}

// Writes still held in the page reach the file here at the latest, so the file must still be open
// when the stream ends.
OrvexGeoStream::~OrvexGeoStream()
{
    if (m_Writing)
        FlushPending();
}

bool OrvexGeoStream::FlushPending()
{
    if (m_Writing && m_PageCount > 0)
    {
        UInt64 written = 0;
        const bool ok = m_File.WriteAt(m_PageStart, m_PageCount, m_Page, &written) && written == m_PageCount;
        // The page is emptied even when the write failed: the bytes are dropped and not tried
        // again, and m_Ok records the loss.
        m_PageCount = 0;
        if (!ok)
        {
            m_Ok = false;
            return false;
        }
    }
    m_PageCount = 0;
    return true;
}

// Answers the number of whole elements read, and moves the position only when all of them were.
size_t OrvexGeoStream::Read(void* data, size_t elementSize, size_t count)
{
    const UInt64 n = UInt64(elementSize) * count;
    if (n == 0)
        return 0;
    // Reads and writes share the page, so pending bytes must reach the file before a read may
    // replace them.
    if (m_Writing)
    {
        if (!FlushPending())
            return 0;
        m_Writing = false;
    }
    const bool inside = m_Position >= m_PageStart && m_Position + n <= m_PageStart + m_PageCount;
    if (!inside)
    {
        // Rounds the position down to a page boundary, which needs kPageSize to be a power of two.
        // With 4096, position 5000 would give page 4096. A request that crosses into the next page
        // leaves the buffer as it is.
        const UInt64 page = m_Position & ~UInt64(kPageSize - 1);
        if (m_Position + n <= page + kPageSize)
        {
            UInt64 bytesRead = 0;
            if (!m_File.ReadAt(page, kPageSize, m_Page, &bytesRead))
            {
                m_PageCount = 0;
                m_Ok = false;
                return 0;
            }
            m_PageStart = page;
            // Near the end of the file the page is only partly filled. The count keeps the test
            // below from handing out bytes that were never read.
            m_PageCount = bytesRead;
        }
    }
    if (m_Position >= m_PageStart && m_Position + n <= m_PageStart + m_PageCount)
    {
        std::memcpy(data, m_Page + (m_Position - m_PageStart), size_t(n));
        m_Position += n;
        return count;
    }
    // Requests that cross a page boundary or run past the end of the file are read straight into
    // the caller's memory. If 10 of 16 bytes arrive for 4-byte elements, the answer is 2 and the
    // position stays put.
    UInt64 bytesRead = 0;
    if (!m_File.ReadAt(m_Position, n, data, &bytesRead) || bytesRead < n)
    {
        m_Ok = false;
        return size_t(bytesRead / elementSize);
    }
    m_Position += n;
    return count;
}

size_t OrvexGeoStream::Write(const void* data, size_t elementSize, size_t count)
{
    const UInt64 n = UInt64(elementSize) * count;
    if (n == 0)
        return 0;
    if (!m_Writing)
    {
        // The page held read bytes: a write starts a new run at the position.
        m_Writing = true;
        m_PageStart = m_Position;
        m_PageCount = 0;
    }
    // The page holds one unbroken run of bytes. With a run of 20 bytes from 100, a write at 120
    // extends it and one at 110 overwrites part of it, but one at 121 would leave a gap, so the
    // run is flushed and a new one begins.
    if (m_Position < m_PageStart || m_Position + n > m_PageStart + kPageSize || m_Position > m_PageStart + m_PageCount)
    {
        if (!FlushPending())
            return 0;
        m_PageStart = m_Position;
    }
    if (m_Position + n <= m_PageStart + kPageSize)
    {
        std::memcpy(m_Page + (m_Position - m_PageStart), data, size_t(n));
        // Overwriting the middle of the run must not shorten it, hence the larger of the two ends.
        m_PageCount = std::max(m_PageCount, m_Position + n - m_PageStart);
        m_Position += n;
        return count;
    }
    // Larger than a page: the flush above has already emptied the buffer, so writing directly
    // keeps the order of the bytes.
    UInt64 written = 0;
    if (!m_File.WriteAt(m_Position, n, data, &written) || written != n)
    {
        m_Ok = false;
        return 0;
    }
    m_Position += n;
    return count;
}

// Zero when the position is at or past the end, where the unsigned subtraction would otherwise
// wrap to a huge size and defeat the readers' checks.
UInt64 OrvexGeoStream::GetRemainingBytes()
{
    const UInt64 length = m_File.GetFileLength();
    return length > m_Position ? length - m_Position : 0;
}

// Files are spread over subfolders by the first two hex digits: a hash starting with 3f is found
// under 3f/, with its full hex text as the file name.
std::string BuildGIDataFileName(const Hash128& hash, const char* suffix)
{
    const std::string guid = Bytes16ToHexString(hash.bytes);
    return guid.substr(0, 2) + "/" + guid + "." + suffix;
}

const char* GetGIDataPlatformName(int platform)
{
    switch (platform)
    {
        case 0: return "ref";
        case 1: return "sse";
        case 3: return "ps3";
        case 5:
        case -1: return "neo";
        default: return "nil";
    }
}

std::string JoinGIDataPath(const std::string& folder, const std::string& name)
{
    if (IsAbsoluteFilePath(folder))
        return AppendPathName(folder, name);
    // A relative folder is made absolute before the file is opened.
    return PathToAbsolutePath(AppendPathName(folder, name));
}

bool OpenGIDataFile(FileAccessor& file, const std::string& folder, const std::string& name)
{
    if (file.Open(JoinGIDataPath(folder, name), kFilePermissionRead))
        return true;
    bool opened = false;
    // Data missing from an archive's scene folder is looked for in a Lightmaps folder two levels
    // up: for archive:/x/GI/L that is archive:/x/Lightmaps. The error is logged only if this fails
    // too.
    if (folder.compare(0, sizeof(kArchivePrefix) - 1, kArchivePrefix) == 0)
    {
        file.Close();
        const std::string base = DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder));
        opened = file.Open(JoinGIDataPath(AppendPathName(base, "Lightmaps"), name), kFilePermissionRead);
    }
    if (!opened)
    {
        file.Close();
        LogGIDataError("Failed opening GI file: '%s'.\n", name);
    }
    return opened;
}

bool ReadGIDataImage(OrvexGeoStream& stream, GIDataImage& image)
{
    SInt32 size[2] = {0, 0};
    if (stream.Read(&size[0], 4, 1) != 1 || stream.Read(&size[1], 4, 1) != 1)
        return false;
    // Negative sides are damage, not an empty image; the product is taken in 64 bits and must fit
    // in what the file still holds before anything is allocated.
    if (size[0] < 0 || size[1] < 0)
        return false;
    const UInt64 texels = UInt64(size[0]) * UInt64(size[1]);
    // An image with a zero side is valid: it keeps its sides and has no pixels.
    if (texels == 0)
    {
        image.FreePixels();
        image.width = size[0];
        image.height = size[1];
        return true;
    }
    // The multiplication cannot wrap: two sides of 2^31 - 1 give slightly less than 2^64 bytes.
    if (texels * 4 > stream.GetRemainingBytes())
        return false;
    image.FreePixels();
    image.pixels = static_cast<SInt32*>(ORVEX_MALLOC_ALIGNED(kMemGI, size_t(texels * 4), 16));
    if (image.pixels == nullptr)
        return false;
    image.width = size[0];
    image.height = size[1];
    return stream.Read(image.pixels, 4, size_t(texels)) == size_t(texels);
}

bool ReadProbeSetPositions(OrvexGeoStream& stream, ProbeSetPositions& positions)
{
    UInt32 count = 0;
    if (stream.Read(&count, 4, 1) != 1)
        return false;
    // A damaged count is refused here, before the array grows to it. A 32-bit count widened to 64
    // bits leaves room for the product.
    if (UInt64(count) * sizeof(ProbePosition) > stream.GetRemainingBytes())
        return false;
    positions.positions.resize_uninitialized(count);
    return count == 0 || stream.Read(positions.positions.data(), sizeof(ProbePosition), count) == count;
}

// The memory comes from the kit's allocator, so the object must be ended with
// DeleteProbeSetPositions and not with ORVEX_DELETE.
ProbeSetPositions* NewProbeSetPositions()
{
    void* memory = GEO_ALLOCATE(sizeof(ProbeSetPositions), alignof(ProbeSetPositions), "ProbeSetPositions");
    return memory != nullptr ? new (memory) ProbeSetPositions() : nullptr;
}

void DeleteProbeSetPositions(ProbeSetPositions* positions)
{
    if (positions == nullptr)
        return;
    // Placement new needs the destructor called by hand, before the memory goes back.
    positions->~ProbeSetPositions();
    GEO_FREE(positions, "ProbeSetPositions ptr");
}

GIDataImage* NewGIDataImage()
{
    return ORVEX_NEW(GIDataImage, kMemGI)();
}

void DeleteGIDataImage(GIDataImage* image)
{
    if (image != nullptr)
        ORVEX_DELETE(image, kMemGI);
}

bool ReadGIInputWorkspace(Enlighten::InputWorkspace** out, const std::string& folder, const Hash128& hash, int platform)
{
    return ReadGIDataPart(out, folder, hash, TaggedSuffix("iws", platform),
                          [](Geo::IGeoStream& s) { return Enlighten::ReadInputWorkspace(s, ~0u); });
}

// The platform is ignored for this and the other untagged suffixes: one file serves them all.
bool ReadGIVisibilityData(Enlighten::VisibilityData** out, const std::string& folder, const Hash128& hash, int)
{
    return ReadGIDataPart(out, folder, hash, "vis",
                          [](Geo::IGeoStream& s) { return Enlighten::ReadVisibilityData(s); });
}

bool ReadGIRadiosityCore(Enlighten::RadSystemCore** out, const std::string& folder, const Hash128& hash, int platform)
{
    return ReadGIDataPart(out, folder, hash, TaggedSuffix("rsc", platform),
                          [](Geo::IGeoStream& s) { return Enlighten::ReadRadSystemCore(s, 4); });
}

bool ReadGIClusterAlbedoData(Enlighten::ClusterAlbedoWorkspaceMaterialData** out, const std::string& folder,
                             const Hash128& hash, int)
{
    return ReadGIDataPart(out, folder, hash, "caw",
                          [](Geo::IGeoStream& s) { return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(s, 1); });
}

bool ReadGIDirectionalityImage(Geo::GeoRGBXTexture** out, const std::string& folder, const Hash128& hash, int)
{
    return ReadGIDataPart(out, folder, hash, "rgb", [](Geo::IGeoStream& s) -> Geo::GeoRGBXTexture* {
        Geo::GeoRGBXTexture* image = Geo::GeoRGBXTexture::Create();
        if (image != nullptr && !image->Load(s, -1))
        {
            // The kit's image is given up through Release, its counterpart to Create.
            image->Release();
            image = nullptr;
        }
        return image;
    });
}

// The decoder takes the engine's own stream type, as ReadGIDataImage asks it for the remaining
// bytes.
bool ReadGIChartMap(GIDataImage** out, const std::string& folder, const Hash128& hash, int)
{
    return ReadGIDataPart(out, folder, hash, "ecm", [](OrvexGeoStream& s) -> GIDataImage* {
        GIDataImage* image = NewGIDataImage();
        if (!ReadGIDataImage(s, *image))
        {
            DeleteGIDataImage(image);
            image = nullptr;
        }
        return image;
    });
}

bool ReadGIProbeSetCore(Enlighten::RadProbeSetCore** out, const std::string& folder, const Hash128& hash, int platform)
{
    return ReadGIDataPart(out, folder, hash, TaggedSuffix("rpc", platform),
                          [](Geo::IGeoStream& s) { return Enlighten::ReadRadProbeSetCore(s, 255); });
}

bool ReadGIProbePositions(ProbeSetPositions** out, const std::string& folder, const Hash128& hash, int)
{
    return ReadGIDataPart(out, folder, hash, "pos", [](OrvexGeoStream& s) -> ProbeSetPositions* {
        ProbeSetPositions* positions = NewProbeSetPositions();
        if (positions != nullptr && !ReadProbeSetPositions(s, *positions))
        {
            // A partly read set is deleted here, so a truncated file yields null and never a set
            // with unfilled positions.
            DeleteProbeSetPositions(positions);
            positions = nullptr;
        }
        return positions;
    });
}
