#include "Platform/FMOD/ContainerCheck.h"

#include "Platform/FMOD/Internal/CheckedSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace FMOD
{
namespace
{
std::uint32_t Little32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint64_t Little64(const unsigned char* p)
{
    return std::uint64_t(Little32(p)) | std::uint64_t(Little32(p + 4)) << 32;
}

std::uint32_t Big32(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

std::uint32_t Big24(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]);
}

bool Is(const unsigned char* p, const char* fourCC)
{
    return std::memcmp(p, fourCC, 4) == 0;
}

// Chunk names are four printable characters; the WAV parser stops at anything else.
bool IsChunkName(const unsigned char* p)
{
    for (int i = 0; i < 4; ++i)
    {
        if (p[i] < 32 || p[i] > 126)
            return false;
    }
    return true;
}

// Reads of the bytes being checked that say why they came back short.
class Reader
{
public:
    explicit Reader(ContainerBytes& bytes) : m_Bytes(bytes), m_Length(bytes.Length()) {}
    std::uint64_t Length() const { return m_Length; }

    enum Got
    {
        kRead,
        // The bytes end first.
        kEnd,
        // They have not arrived (a download still on its way).
        kMissing,
    };
    Got Read(std::uint64_t at, void* out, std::size_t count)
    {
        if (at > m_Length || count > m_Length - at)
            return kEnd;
        return m_Bytes.ReadAt(at, out, count) == count ? kRead : kMissing;
    }

private:
    ContainerBytes& m_Bytes;
    std::uint64_t m_Length;
};

// A LIST chunk's body: sub-chunks of a name, a size and that many bytes (padded to an even count),
// among which the list types "INFO" and "adtl" stand alone. The parser adds each size to a 32-bit
// count of what it has read and stops when the count reaches the list's size, so a sub-chunk that
// claims more than the list holds turns the count round; one that reads its name or size from
// beyond the list's end reads whatever follows. Both are refused. A "data" marker inside a list
// sends the parser back to the file's chunks in the middle of the list: refused as well.
enum ListCheck
{
    kListHolds,
    kListRefused,
    kListMissing,
};
ListCheck CheckList(Reader& reader, std::uint64_t start, std::uint64_t length, bool bigEndian)
{
    std::uint64_t at = 0;
    while (at < length)
    {
        const std::uint64_t left = length - at;
        if (left < 4)
            return kListRefused;
        unsigned char marker[8];
        if (reader.Read(start + at, marker, left >= 8 ? 8 : 4) != Reader::kRead)
            return kListMissing;
        if (Is(marker, "INFO") || Is(marker, "adtl"))
        {
            at += 4;
            continue;
        }
        if (left < 8 || Is(marker, "data"))
            return kListRefused;
        const std::uint64_t claimed = bigEndian ? Big32(marker + 4) : Little32(marker + 4);
        if (claimed > left - 8)
            return kListRefused;
        // The last sub-chunk may lack its pad byte.
        at += 8 + claimed + (claimed & 1);
    }
    return kListHolds;
}

// Chunks that have not arrived yet: before the samples the header is not whole (refused until it
// is: the parser would read what is not there), after them the decoder is given the file up to
// them.
std::uint64_t CheckWave(Reader& reader)
{
    const std::uint64_t size = reader.Length();
    unsigned char head[12];
    if (reader.Read(0, head, sizeof(head)) != Reader::kRead || !Is(head + 8, "WAVE"))
        return 0;
    const bool bigEndian = Is(head, "RIFX");
    const bool rf64 = Is(head, "RF64");
    // An RF64 file gives its sample chunk's size in the "ds64" chunk that comes first.
    std::uint64_t rf64DataSize = 0;
    std::uint64_t at = 12;
    bool first = true;
    bool samplesSeen = false;
    while (size - at >= 8)
    {
        unsigned char chunk[8];
        if (reader.Read(at, chunk, sizeof(chunk)) != Reader::kRead)
            return samplesSeen ? at : 0;
        // What follows the last chunk is no chunk: the decoder does not see it.
        if (!IsChunkName(chunk))
            return at;
        std::uint64_t claimed = bigEndian ? Big32(chunk + 4) : Little32(chunk + 4);
        const std::uint64_t left = size - at - 8;
        if (rf64 && first)
        {
            // Sizes of the file, the samples, the sample count, then a table of 12-byte entries.
            if (!Is(chunk, "ds64") || claimed < 28 || claimed > left)
                return 0;
            unsigned char sizes[28];
            if (reader.Read(at + 8, sizes, sizeof(sizes)) != Reader::kRead)
                return 0;
            const std::uint64_t tableEntries = Little32(sizes + 24);
            if (tableEntries > (claimed - 28) / 12)
                return 0;
            rf64DataSize = Little64(sizes + 8);
        }
        first = false;
        if (Is(chunk, "data"))
        {
            if (rf64 && claimed == 0xFFFFFFFFu)
                claimed = rf64DataSize;
            // The samples run to the end of a file cut short; nothing after them is in the file.
            // While a download is on its way a claim past its total is no such file, and the
            // parser, reading on where the bytes have not arrived, loses its place: refused until
            // the last byte is there.
            unsigned char lastByte = 0;
            if (claimed > left && reader.Read(size - 1, &lastByte, 1) != Reader::kRead)
                return 0;
            if (claimed >= left)
                return size;
        }
        else if (claimed > left)
            return 0;
        if (Is(chunk, "LIST"))
        {
            const ListCheck list = CheckList(reader, at + 8, claimed, bigEndian);
            if (list == kListRefused || (list == kListMissing && !samplesSeen))
                return 0;
            if (list == kListMissing)
                return at;
        }
        samplesSeen = samplesSeen || Is(chunk, "data");
        at += 8 + claimed + (claimed & 1);
        if (at >= size)
            return size;
    }
    return at;
}

// A FLAC stream's metadata blocks: a header byte (the last-block flag and the type), a 24-bit
// length and the block. The first is the 34-byte stream information. The blocks whose contents
// the decoder reads field by field are walked too.
bool FlacBlockHolds(int type, const unsigned char* body, std::size_t length)
{
    std::size_t at = 0;
    // Takes a length field of the block and the bytes it counts.
    auto counted = [&](bool bigEndian) {
        if (length - at < 4)
            return false;
        const std::size_t count = bigEndian ? Big32(body + at) : Little32(body + at);
        at += 4;
        if (count > length - at)
            return false;
        at += count;
        return true;
    };
    auto skip = [&](std::size_t bytes) {
        if (bytes > length - at)
            return false;
        at += bytes;
        return true;
    };
    switch (type)
    {
        case 0: return length == 34;
        case 3: return length % 18 == 0;
        case 4:
        {
            // The vendor text, the comment count and the comments, each a little-endian length
            // and its text.
            if (!counted(false) || length - at < 4)
                return false;
            std::size_t comments = Little32(body + at);
            at += 4;
            for (; comments > 0; --comments)
            {
                if (!counted(false))
                    return false;
            }
            return true;
        }
        case 5:
        {
            // The catalogue number, lead-in, flags and reserved bytes, the track count, and per
            // track 36 bytes with its index count, then 12 bytes per index.
            if (!skip(395) || length - at < 1)
                return false;
            int tracks = body[at++];
            for (; tracks > 0; --tracks)
            {
                if (!skip(35) || length - at < 1)
                    return false;
                const std::size_t indices = body[at++];
                if (!skip(indices * 12))
                    return false;
            }
            return true;
        }
        case 6:
            // The picture type, its MIME type and description, its size and colours, its data.
            return skip(4) && counted(true) && counted(true) && skip(16) && counted(true);
        case 127: return false;
        default: return true;
    }
}

std::uint64_t CheckFlac(Reader& reader)
{
    const std::uint64_t size = reader.Length();
    std::uint64_t at = 4;
    for (bool first = true;; first = false)
    {
        // Metadata that has not arrived is not whole yet: refused until it is.
        unsigned char header[4];
        if (reader.Read(at, header, sizeof(header)) != Reader::kRead)
            return 0;
        const int type = header[0] & 0x7F;
        const bool last = (header[0] & 0x80) != 0;
        const std::size_t length = Big24(header + 1);
        at += 4;
        if ((first && type != 0) || length > size - at)
            return 0;
        std::vector<unsigned char> body;
        if (type == 4 || type == 5 || type == 6)
        {
            body.resize(length);
            if (reader.Read(at, body.data(), length) != Reader::kRead)
                return 0;
        }
        if (!FlacBlockHolds(type, body.data(), length))
            return 0;
        at += length;
        if (last)
            return size;
    }
}

// An Ogg stream's first page: a 27-byte header ending in the segment count, the segment table and
// the segments. Later pages bound themselves (a page is at most 65,307 bytes, its table says how
// long), and the parser looks for each one's capture pattern.
std::uint64_t CheckOgg(Reader& reader)
{
    const std::uint64_t size = reader.Length();
    unsigned char header[27];
    if (reader.Read(0, header, sizeof(header)) != Reader::kRead || header[4] != 0)
        return 0;
    unsigned char table[255];
    const std::size_t segments = header[26];
    if (reader.Read(27, table, segments) != Reader::kRead)
        return 0;
    std::uint64_t length = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
        length += table[i];
    return length <= size ? size : 0;
}

class MemoryBytes : public ContainerBytes
{
public:
    MemoryBytes(const unsigned char* data, std::size_t size) : m_Data(data), m_Size(size) {}
    std::uint64_t Length() const override { return m_Size; }
    std::size_t ReadAt(std::uint64_t position, void* out, std::size_t count) override
    {
        if (position >= m_Size)
            return 0;
        const std::size_t n = std::min<std::size_t>(count, m_Size - std::size_t(position));
        std::memcpy(out, m_Data + position, n);
        return n;
    }

private:
    const unsigned char* m_Data;
    std::size_t m_Size;
};
} // namespace

std::uint64_t CheckContainer(ContainerBytes& bytes)
{
    Reader reader(bytes);
    unsigned char magic[4];
    if (reader.Read(0, magic, sizeof(magic)) != Reader::kRead)
        return 0;
    if (Is(magic, "RIFF") || Is(magic, "RIFX") || Is(magic, "RF64"))
        return CheckWave(reader);
    if (Is(magic, "fLaC"))
        return CheckFlac(reader);
    if (Is(magic, "OggS"))
        return CheckOgg(reader);
    return reader.Length();
}

std::size_t CheckContainer(const unsigned char* data, std::size_t size)
{
    if (data == nullptr)
        return 0;
    MemoryBytes bytes(data, size);
    return std::size_t(CheckContainer(bytes));
}

namespace Decoding
{
namespace
{
// A source read at positions.
class SourceBytes : public ContainerBytes
{
public:
    explicit SourceBytes(ByteSource& source) : m_Source(source) {}
    std::uint64_t Length() const override { return m_Source.Length(); }
    std::size_t ReadAt(std::uint64_t position, void* out, std::size_t count) override
    {
        return m_Source.Seek(position) ? m_Source.Read(out, count) : 0;
    }

private:
    ByteSource& m_Source;
};

// The source as libsndfile is given it: every place within its length can be sought, one whose bytes
// have not arrived yet reading as nothing until they have (a seek that failed there would leave the
// parser reading on from where it stood, into samples still on their way, as chunks), and its
// length no more than the checked bytes.
class CheckedBytes : public ByteSource
{
public:
    CheckedBytes(std::unique_ptr<ByteSource> source, std::uint64_t length)
        : m_Source(std::move(source)), m_Length(length)
    {
    }
    std::uint64_t Length() const override { return m_Length; }
    std::size_t Read(void* out, std::size_t count) override
    {
        if (m_Position >= m_Length)
            return 0;
        if (m_Source->Tell() != m_Position && !m_Source->Seek(m_Position))
            return 0;
        const std::size_t got = m_Source->Read(out, std::size_t(std::min<std::uint64_t>(count, m_Length - m_Position)));
        m_Position += got;
        return got;
    }
    bool Seek(std::uint64_t position) override
    {
        if (position > m_Length)
            return false;
        m_Position = position;
        return true;
    }
    std::uint64_t Tell() const override { return m_Position; }

private:
    std::unique_ptr<ByteSource> m_Source;
    std::uint64_t m_Length;
    std::uint64_t m_Position = 0;
};
} // namespace

std::unique_ptr<ByteSource> CheckedSource(std::unique_ptr<ByteSource> source)
{
    if (!source)
        return nullptr;
    SourceBytes bytes(*source);
    const std::uint64_t checked = CheckContainer(bytes);
    if (checked == 0 || !source->Seek(0))
        return nullptr;
    const std::uint64_t length = std::min(checked, source->Length());
    return std::make_unique<CheckedBytes>(std::move(source), length);
}
} // namespace Decoding
} // namespace FMOD
