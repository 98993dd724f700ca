#pragma once
// The structure of a sound file's container held against its bytes before a decoder library
// parses it. The libraries' header parsers trust the sizes they read: a sub-chunk that claims
// nearly 4 GB inside a 127-byte WAV turns their position counter round and they read the same
// bytes for ever. Every chunk and metadata block the parsers walk is checked to lie inside the
// file, so what reaches them is never such a claim.

#include <cstddef>
#include <cstdint>

namespace FMOD
{
// The bytes being checked, read at positions: count bytes at the position into out, fewer at the
// end of the bytes or where they have not arrived yet (a file still downloading).
class ContainerBytes
{
public:
    virtual ~ContainerBytes() = default;
    virtual std::uint64_t Length() const = 0;
    virtual std::size_t ReadAt(std::uint64_t position, void* out, std::size_t count) = 0;
};

// How many leading bytes of the file a decoder library may be given: the whole file, or fewer
// when what follows its last whole chunk is no chunk (junk after the samples), which the library
// then never sees. 0 when the file is refused: a chunk, sub-chunk, metadata block or count claims
// more bytes than it holds or than follow it, or the header has not arrived whole (a download still
// on its way: it is refused until it has). A WAV's sample chunk may run past the end of a file cut
// short (one whose bytes have all arrived): its samples are read as far as they go; chunks after
// the samples that have not arrived are left out.
// WAV (RIFF, RIFX, RF64) chunks, FLAC metadata blocks and an Ogg stream's first page are checked
// (later Ogg pages bound themselves); other bytes are handed on whole.
std::uint64_t CheckContainer(ContainerBytes& bytes);
// The same over bytes in memory.
std::size_t CheckContainer(const unsigned char* data, std::size_t size);
} // namespace FMOD
