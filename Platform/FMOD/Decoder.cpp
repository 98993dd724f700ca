// The decoders over libsndfile (WAV, FLAC, Ogg Vorbis, Opus) and libmpg123 (MP3), and the byte
// sources they read. Every count read from the input is held to the decode limits before anything
// is allocated for it.
#include "Platform/FMOD/Internal/Decoder.h"

#include "Platform/FMOD/Internal/CheckedSource.h"

#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace FMOD::Decoding
{
namespace
{
// Reads a block of memory in place. m_Position never passes m_Size, which Read relies on when it
// subtracts the two. The owner may be null, and then whoever made the source must keep the bytes
// alive as long as it is used.
class MemoryBytes : public ByteSource
{
public:
    MemoryBytes(const unsigned char* data, std::size_t size, SharedBytes owner)
        : m_Data(data), m_Size(size), m_Owner(std::move(owner))
    {
    }
    std::uint64_t Length() const override { return m_Size; }
    std::size_t Read(void* out, std::size_t count) override
    {
        const std::size_t n = std::min<std::size_t>(count, m_Size - m_Position);
        // An empty source may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (n > 0)
            std::memcpy(out, m_Data + m_Position, n);
        m_Position += n;
        return n;
    }
    // The end itself is a valid place, where reads give 0. A refused seek leaves the position as
    // it was.
    bool Seek(std::uint64_t position) override
    {
        if (position > m_Size)
            return false;
        m_Position = static_cast<std::size_t>(position);
        return true;
    }
    std::uint64_t Tell() const override { return m_Position; }

private:
    const unsigned char* m_Data;
    std::size_t m_Size;
    std::size_t m_Position = 0;
    // Not read by the code here; it is held so that m_Data stays valid for the life of the source.
    SharedBytes m_Owner;
};

// A window of m_Length bytes that starts m_Offset bytes into a file. Positions are counted from
// the start of the window, and the source owns the FILE and closes it.
class FileBytes : public ByteSource
{
public:
    // The file must already stand at offset: m_Position starts at 0 and Read does not seek first.
    // OpenFileSource sees to that.
    FileBytes(FILE* file, std::uint64_t offset, std::uint64_t length) : m_File(file), m_Offset(offset), m_Length(length)
    {
    }
    ~FileBytes() override { std::fclose(m_File); }
    std::uint64_t Length() const override { return m_Length; }
    std::size_t Read(void* out, std::size_t count) override
    {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_Length - m_Position));
        // A short read moves the position by what really came, which keeps it in step with the
        // FILE.
        const std::size_t got = n > 0 ? std::fread(out, 1, n, m_File) : 0;
        m_Position += got;
        return got;
    }
    bool Seek(std::uint64_t position) override
    {
        // The range is tested before fseeko is called, so a place outside the window does not move
        // the file. m_Position changes only once the file has moved.
        if (position > m_Length || fseeko(m_File, static_cast<off_t>(m_Offset + position), SEEK_SET) != 0)
            return false;
        m_Position = position;
        return true;
    }
    std::uint64_t Tell() const override { return m_Position; }

private:
    FILE* m_File;
    std::uint64_t m_Offset;
    std::uint64_t m_Length;
    std::uint64_t m_Position = 0;
};

// The same kind of window over a file that the host's callbacks read. It takes over an open handle
// and closes it when destroyed. The callbacks are copied in, so the caller's struct need not live
// on.
class CallbackBytes : public ByteSource
{
public:
    // The handle must already stand at offset, as OpenCallbackSource leaves it, because m_Position
    // starts at 0.
    CallbackBytes(const FileCallbacks& callbacks, void* handle, void* user, std::uint64_t offset, std::uint64_t length)
        : m_Callbacks(callbacks), m_Handle(handle), m_User(user), m_Offset(offset), m_Length(length)
    {
    }
    ~CallbackBytes() override { m_Callbacks.close(m_Handle, m_User); }
    std::uint64_t Length() const override { return m_Length; }
    std::size_t Read(void* out, std::size_t count) override
    {
        // A callback is asked for at most a block at a time, whatever the decoder wants.
        const std::size_t kBlock = 64u << 10;
        std::size_t total = 0;
        auto* bytes = static_cast<unsigned char*>(out);
        // Cut to the window first, then read in blocks: 150000 bytes are asked for as 65536, 65536
        // and 18928.
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_Length - m_Position));
        while (total < count)
        {
            const auto want = static_cast<unsigned int>(std::min(kBlock, count - total));
            // Starts at 0 so that a callback which fails without setting it counts as having read
            // nothing.
            unsigned int got = 0;
            const FMOD_RESULT r = m_Callbacks.read(m_Handle, bytes + total, want, &got, m_User);
            // A callback that reports more than it was asked for would otherwise push total past
            // count and m_Position past the window.
            got = std::min(got, want);
            total += got;
            m_Position += got;
            // Not ready (a download still arriving), the end or a failure: what came stands.
            if ((r != FMOD_OK && r != FMOD_ERR_FILE_EOF) || r == FMOD_ERR_FILE_EOF || got < want)
                break;
        }
        return total;
    }
    bool Seek(std::uint64_t position) override
    {
        if (position > m_Length)
            return false;
        // Staying in place needs no callback, so it succeeds even where there is no seek callback.
        if (position == m_Position)
            return true;
        // The callback takes an unsigned int, so a sum above 0xFFFFFFFF would lose its high bits
        // in the cast and land elsewhere in the file; it is refused instead.
        if (!m_Callbacks.seek || position + m_Offset > 0xFFFFFFFFull ||
            m_Callbacks.seek(m_Handle, static_cast<unsigned int>(m_Offset + position), m_User) != FMOD_OK)
            return false;
        m_Position = position;
        return true;
    }
    std::uint64_t Tell() const override { return m_Position; }

private:
    FileCallbacks m_Callbacks;
    void* m_Handle;
    void* m_User;
    std::uint64_t m_Offset;
    std::uint64_t m_Length;
    std::uint64_t m_Position = 0;
};

// Zero and negative values fail as well as large ones. DecodeAll divides by the channel count, so
// a decoder must not open with 0 channels.
bool FormatWithinLimits(int channels, int rate, const DecodeLimits& limits)
{
    return channels > 0 && channels <= limits.maxChannels && rate > 0 && rate <= limits.maxSampleRate;
}

// ---- libsndfile ------------------------------------------------------------------------------------

class SndfileDecoder : public Decoder
{
public:
    explicit SndfileDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    // Runs before the members are destroyed, so m_Source is still there if closing calls back into
    // it.
    ~SndfileDecoder() override
    {
        if (m_File)
            sf_close(m_File);
    }

    FMOD_RESULT Open(FMOD_SOUND_TYPE detected, const DecodeLimits& limits)
    {
        SF_VIRTUAL_IO io{&SndfileDecoder::IOLength, &SndfileDecoder::IOSeek, &SndfileDecoder::IORead,
                         &SndfileDecoder::IOWrite, &SndfileDecoder::IOTell};
        SF_INFO info{};
        // The header is parsed inside this call, through the IO functions below, so m_Source must
        // be set and stand at its start.
        m_File = sf_open_virtual(&io, SFM_READ, &info, this);
        // When the file opened but its format is out of limits, m_File stays set and the
        // destructor closes it.
        if (!m_File || !FormatWithinLimits(info.channels, info.samplerate, limits))
            return FMOD_ERR_FORMAT;
        channels = info.channels;
        sampleRate = info.samplerate;
        type = detected;
        // A count of 0 or SF_COUNT_MAX is taken as an unknown length and declaredFrames is left
        // alone. Otherwise the count is marked exact, which lets DecodeAll refuse a file over the
        // sample limit before it reads any samples.
        if (info.frames > 0 && info.frames < SF_COUNT_MAX)
        {
            declaredFrames = static_cast<std::uint64_t>(info.frames);
            declaredExact = true;
        }
        // Comes after channels and type are set, since both are used to build the speaker list.
        speakers = SpeakersFromMap();
        return FMOD_OK;
    }

    // Counts are in frames, so out must have room for frames times channels floats.
    std::size_t Read(float* out, std::size_t frames) override
    {
        const sf_count_t got = sf_readf_float(m_File, out, static_cast<sf_count_t>(frames));
        // Fewer frames without an error is simply the end. With an error the frames that came are
        // still returned, and DecodeAll decides from stop whether they are kept.
        if (got < static_cast<sf_count_t>(frames) && sf_error(m_File) != SF_ERR_NO_ERROR)
            stop = Stop::Damaged;
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }

    bool Seek(std::uint64_t frame) override
    {
        // The bound comes first because a larger value would turn negative in the cast to
        // sf_count_t.
        return frame <= static_cast<std::uint64_t>(SF_COUNT_MAX) &&
               sf_seek(m_File, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
    }

private:
    std::vector<Speaker> SpeakersFromMap()
    {
        std::vector<int> map(static_cast<std::size_t>(channels));
        // The size is passed in bytes, with one int for each channel. Files that carry no channel
        // map take the default order for their type.
        if (sf_command(m_File, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))) !=
            SF_TRUE)
            return DefaultSpeakers(channels, type);
        std::vector<Speaker> out;
        for (int position : map)
            switch (position)
            {
                case SF_CHANNEL_MAP_MONO: out.push_back(Speaker::Mono); break;
                case SF_CHANNEL_MAP_LEFT:
                case SF_CHANNEL_MAP_FRONT_LEFT:
                // Positions beside the centre are folded into the front pair, so two channels of
                // one file may share a speaker.
                case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER: out.push_back(Speaker::FrontLeft); break;
                case SF_CHANNEL_MAP_RIGHT:
                case SF_CHANNEL_MAP_FRONT_RIGHT:
                case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER: out.push_back(Speaker::FrontRight); break;
                case SF_CHANNEL_MAP_CENTER:
                case SF_CHANNEL_MAP_FRONT_CENTER: out.push_back(Speaker::FrontCenter); break;
                case SF_CHANNEL_MAP_LFE: out.push_back(Speaker::LowFrequency); break;
                case SF_CHANNEL_MAP_REAR_LEFT: out.push_back(Speaker::BackLeft); break;
                case SF_CHANNEL_MAP_REAR_RIGHT: out.push_back(Speaker::BackRight); break;
                case SF_CHANNEL_MAP_SIDE_LEFT: out.push_back(Speaker::SideLeft); break;
                case SF_CHANNEL_MAP_SIDE_RIGHT: out.push_back(Speaker::SideRight); break;
                case SF_CHANNEL_MAP_REAR_CENTER: out.push_back(Speaker::BackCenter); break;
                // One position without a counterpart drops the whole map, so the result does not
                // come up short of one entry per channel.
                default: return DefaultSpeakers(channels, type);
            }
        return out;
    }

    // user is the this pointer Open passed on, so the cast gives back the same type it came from.
    static SndfileDecoder& Of(void* user) { return *static_cast<SndfileDecoder*>(user); }
    static sf_count_t IOLength(void* user) { return static_cast<sf_count_t>(Of(user).m_Source->Length()); }
    // Returns the new position, or -1 with the source unmoved. A whence that is neither SEEK_SET
    // nor SEEK_CUR counts from the end: offset -4 in a source of 100 bytes goes to 96.
    static sf_count_t IOSeek(sf_count_t offset, int whence, void* user)
    {
        ByteSource& source = *Of(user).m_Source;
        const sf_count_t base = whence == SEEK_SET   ? 0
                                : whence == SEEK_CUR ? static_cast<sf_count_t>(source.Tell())
                                                     : static_cast<sf_count_t>(source.Length());
        const sf_count_t target = base + offset;
        // The sign is tested before the cast, which would turn a negative target into a huge
        // position.
        if (target < 0 || !source.Seek(static_cast<std::uint64_t>(target)))
            return -1;
        return target;
    }
    static sf_count_t IORead(void* out, sf_count_t count, void* user)
    {
        // A negative count would become an enormous size_t, so nothing is read for it.
        return count > 0 ? static_cast<sf_count_t>(Of(user).m_Source->Read(out, static_cast<std::size_t>(count))) : 0;
    }
    // The file is opened for reading; the function fills its place in the table and takes no
    // bytes.
    static sf_count_t IOWrite(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t IOTell(void* user) { return static_cast<sf_count_t>(Of(user).m_Source->Tell()); }

    std::unique_ptr<ByteSource> m_Source;
    SNDFILE* m_File = nullptr;
};

// ---- libmpg123 -------------------------------------------------------------------------------------

class Mpg123Decoder : public Decoder
{
public:
    explicit Mpg123Decoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
    ~Mpg123Decoder() override
    {
        if (m_Handle)
        {
            // Closed before it is deleted, and both while m_Source still exists, since the members
            // are destroyed after this body.
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }

    FMOD_RESULT Open(const DecodeLimits& limits, bool accurateLength)
    {
        static std::once_flag once;
        // The library is initialised once per process, even when several threads open their first
        // decoder together.
        std::call_once(once, [] { mpg123_init(); });
        int error = 0;
        m_Handle = mpg123_new(nullptr, &error);
        if (!m_Handle)
            return FMOD_ERR_MEMORY;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clears the accepted formats, and the loop below then allows float alone at each rate the
        // library knows. Without this the library could choose another encoding, and Read counts
        // on 4 bytes per sample.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        std::size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (std::size_t i = 0; i < rateCount; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        // The reader functions have to be in place before the handle is opened. No cleanup
        // function is given, because m_Source belongs to this object and not to the library.
        if (mpg123_replace_reader_handle(m_Handle, &Mpg123Decoder::IORead, &Mpg123Decoder::IOSeek, nullptr) !=
                MPG123_OK ||
            mpg123_open_handle(m_Handle, this) != MPG123_OK)
            return FMOD_ERR_FORMAT;
        long rate = 0;
        int count = 0, encoding = 0;
        // The rate is compared as a long first, so that a value too large for an int is refused
        // before the cast could change it.
        if (mpg123_getformat(m_Handle, &rate, &count, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32 ||
            rate > limits.maxSampleRate || !FormatWithinLimits(count, static_cast<int>(rate), limits))
            return FMOD_ERR_FORMAT;
        channels = count;
        sampleRate = static_cast<int>(rate);
        type = FMOD_SOUND_TYPE_MPEG;
        speakers = DefaultSpeakers(channels, type);
        // The scan goes through the whole stream to count its frames, which costs a full read of
        // the source. Without it mpg123_length may give only an estimate.
        if (accurateLength)
            mpg123_scan(m_Handle);
        const off_t length = mpg123_length(m_Handle);
        // A negative length is an error and 0 tells nothing, so declaredFrames is left as it was
        // for both.
        if (length > 0)
        {
            declaredFrames = static_cast<std::uint64_t>(length);
            // An estimate is not marked exact, so DecodeAll uses it to reserve memory but does not
            // refuse the file because of it.
            declaredExact = accurateLength;
        }
        return FMOD_OK;
    }

    std::size_t Read(float* out, std::size_t frames) override
    {
        // A stereo frame is 2 x 4 = 8 bytes, so 4096 frames ask the library for 32768 bytes.
        const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels);
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        std::size_t total = 0;
        const std::size_t wanted = frames * frameBytes;
        while (total < wanted && !m_Ended)
        {
            std::size_t done = 0;
            const int rc = mpg123_read(m_Handle, bytes + total, wanted - total, &done);
            // Added before rc is looked at, because a call that reports the end or an error may
            // still have delivered bytes.
            total += done;
            if (rc == MPG123_OK)
                continue;
            if (rc == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int count = 0, encoding = 0;
                mpg123_getformat(m_Handle, &rate, &count, &encoding);
                // The library may announce a format that is the one already in use; only a real
                // change ends the decoding, since channels and sampleRate hold for the whole
                // result.
                if (count == channels && rate == sampleRate && encoding == MPG123_ENC_FLOAT_32)
                    continue;
                // Unlike Damaged, this makes DecodeAll throw away the samples it already has.
                stop = Stop::Refused;
            }
            else if (rc != MPG123_DONE)
                stop = Stop::Damaged; // a damaged frame: what was decoded before it stands
            // Kept between calls, so that later reads return 0 without asking the library again
            // until a Seek succeeds.
            m_Ended = true;
        }
        // Bytes of an incomplete frame at the end are not counted.
        return total / frameBytes;
    }

    bool Seek(std::uint64_t frame) override
    {
        if (mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) < 0)
            return false;
        m_Ended = false;
        return true;
    }

private:
    static Mpg123Decoder& Of(void* user) { return *static_cast<Mpg123Decoder*>(user); }
    static mpg123_ssize_t IORead(void* user, void* out, std::size_t count)
    {
        return static_cast<mpg123_ssize_t>(Of(user).m_Source->Read(out, count));
    }
    // Works as the function of the same name in SndfileDecoder does, with off_t for its positions.
    static off_t IOSeek(void* user, off_t offset, int whence)
    {
        ByteSource& source = *Of(user).m_Source;
        const off_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<off_t>(source.Tell())
                                                : static_cast<off_t>(source.Length());
        const off_t target = base + offset;
        if (target < 0 || !source.Seek(static_cast<std::uint64_t>(target)))
            return -1;
        return target;
    }

    std::unique_ptr<ByteSource> m_Source;
    mpg123_handle* m_Handle = nullptr;
    bool m_Ended = false;
};

// Takes an ID3 tag or a frame header's sync, eleven set bits in a row. FF FB passes, as FB & E0 is
// E0; FF 1F does not, as 1F & E0 is 0.
bool LooksLikeMP3(const unsigned char* data, std::size_t size)
{
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0)
        return true;
    return size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0;
}
} // namespace

std::unique_ptr<ByteSource> MemorySource(SharedBytes bytes)
{
    // Pointer and size are taken before bytes is moved from. The move passes on ownership and
    // leaves the data where it is. Null bytes make an empty source.
    const unsigned char* data = bytes ? bytes->data() : nullptr;
    const std::size_t size = bytes ? bytes->size() : 0;
    return std::make_unique<MemoryBytes>(data, size, std::move(bytes));
}

// Nothing is copied or owned: data must stay valid until the source, and any decoder holding it,
// is gone.
std::unique_ptr<ByteSource> BorrowedMemorySource(const void* data, std::size_t size)
{
    return std::make_unique<MemoryBytes>(static_cast<const unsigned char*>(data), size, nullptr);
}

// Opens length bytes from offset, or the rest of the file when length is 0. On failure result says
// why, null is returned and no file is left open.
std::unique_ptr<ByteSource> OpenFileSource(const char* path, std::uint64_t offset, std::uint64_t length,
                                           FMOD_RESULT& result)
{
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
    {
        result = FMOD_ERR_FILE_NOTFOUND;
        return nullptr;
    }
    // Found by seeking to the end; -1 stands for a failure of either step.
    const off_t size = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
    // An offset equal to the size is accepted and gives an empty source. A larger one would make
    // the subtraction below wrap round.
    if (size < 0 || static_cast<std::uint64_t>(size) < offset)
    {
        std::fclose(file);
        result = FMOD_ERR_FILE_BAD;
        return nullptr;
    }
    const std::uint64_t rest = static_cast<std::uint64_t>(size) - offset;
    fseeko(file, static_cast<off_t>(offset), SEEK_SET);
    result = FMOD_OK;
    // A length past the end is cut to what is there: in a file of 1000 bytes, offset 200 and
    // length 900 give 800. From here on the source closes the file.
    return std::make_unique<FileBytes>(file, offset, length ? std::min(length, rest) : rest);
}

std::unique_ptr<ByteSource> OpenCallbackSource(const FileCallbacks& callbacks, const char* name, std::uint64_t offset,
                                               std::uint64_t length, FMOD_RESULT& result)
{
    unsigned int size = 0;
    void* handle = nullptr;
    // The open callback gets the address of this copy and may replace it; the later calls are
    // passed what it left there.
    void* user = callbacks.userdata;
    result = callbacks.open(name, 0, &size, &handle, &user);
    if (result != FMOD_OK)
        return nullptr;
    // The handle is open by now, so each failure from here on has to close it before returning.
    if (offset > size)
    {
        callbacks.close(handle, user);
        result = FMOD_ERR_FILE_BAD;
        return nullptr;
    }
    // The size a callback gives may be a claim (a download's total estimated from a length header):
    // it bounds the reads, nothing is allocated by it.
    const std::uint64_t rest = size - offset;
    // Offset 0 needs no seek, so a host without a seek callback can still open whole files. When
    // the callback is missing, result still holds the FMOD_OK of the open call; when it fails,
    // result holds its own error.
    if (offset &&
        (!callbacks.seek || (result = callbacks.seek(handle, static_cast<unsigned int>(offset), user)) != FMOD_OK))
    {
        callbacks.close(handle, user);
        // Reached with FMOD_OK only when there is no seek callback; an error the callback gave is
        // passed on unchanged.
        if (result == FMOD_OK)
            result = FMOD_ERR_FILE_COULDNOTSEEK;
        return nullptr;
    }
    result = FMOD_OK;
    return std::make_unique<CallbackBytes>(callbacks, handle, user, offset, length ? std::min(length, rest) : rest);
}

// The speaker of each channel when the file does not say. The list has one entry per channel, in
// the order the samples are interleaved, so a wrong order would send sound to the wrong speakers.
std::vector<Speaker> DefaultSpeakers(int channels, FMOD_SOUND_TYPE type)
{
    using S = Speaker;
    // Vorbis and Opus store the centre between the front pair; the others follow the WAV order.
    const bool vorbisOrder = type == FMOD_SOUND_TYPE_OGGVORBIS || type == FMOD_SOUND_TYPE_OPUS;
    switch (channels)
    {
        case 1: return {S::Mono};
        case 2: return {S::FrontLeft, S::FrontRight};
        case 3:
            return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight}
                               : std::vector<S>{S::FrontLeft, S::FrontRight, S::FrontCenter};
        case 4: return {S::FrontLeft, S::FrontRight, S::BackLeft, S::BackRight};
        case 5:
            return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight, S::BackLeft, S::BackRight}
                               : std::vector<S>{S::FrontLeft, S::FrontRight, S::FrontCenter, S::BackLeft, S::BackRight};
        case 6:
            // With six channels the low-frequency one is last in the Vorbis order and fourth in
            // the WAV order.
            return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight,
                                                S::BackLeft,  S::BackRight,   S::LowFrequency}
                               : std::vector<S>{S::FrontLeft,    S::FrontRight, S::FrontCenter,
                                                S::LowFrequency, S::BackLeft,   S::BackRight};
        case 7:
            return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight,  S::SideLeft,
                                                S::SideRight, S::BackCenter,  S::LowFrequency}
                               : std::vector<S>{S::FrontLeft,  S::FrontRight, S::FrontCenter, S::LowFrequency,
                                                S::BackCenter, S::SideLeft,   S::SideRight};
        case 8:
            return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight, S::SideLeft,
                                                S::SideRight, S::BackLeft,    S::BackRight,  S::LowFrequency}
                               : std::vector<S>{S::FrontLeft, S::FrontRight, S::FrontCenter, S::LowFrequency,
                                                S::BackLeft,  S::BackRight,  S::SideLeft,    S::SideRight};
        default: break;
    }
    // Counts above 8 have no set layout here: 10 channels become left, right and eight centres. A
    // negative count is raised to 0 and gives an empty list.
    std::vector<S> out(static_cast<std::size_t>(std::max(channels, 0)), S::FrontCenter);
    if (channels >= 2)
    {
        out[0] = S::FrontLeft;
        out[1] = S::FrontRight;
    }
    return out;
}

// Judges by the leading bytes, testing size before each comparison so that a very short input is
// not read past its end.
FMOD_SOUND_TYPE DetectType(const unsigned char* data, std::size_t size)
{
    if (size >= 4 &&
        (std::memcmp(data, "RIFF", 4) == 0 || std::memcmp(data, "RIFX", 4) == 0 || std::memcmp(data, "RF64", 4) == 0))
        return FMOD_SOUND_TYPE_WAV;
    if (size >= 4 && std::memcmp(data, "fLaC", 4) == 0)
        return FMOD_SOUND_TYPE_FLAC;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
    {
        // The first page carries the codec's identification header.
        const std::size_t scan = std::min<std::size_t>(size, 128);
        // The bound i + 8 <= scan keeps the comparison inside the bytes given. In a page with a
        // single segment the name starts at 27 + 1 = 28. An Ogg stream without it is reported as
        // Vorbis.
        for (std::size_t i = 0; i + 8 <= scan; ++i)
            if (std::memcmp(data + i, "OpusHead", 8) == 0)
                return FMOD_SOUND_TYPE_OPUS;
        return FMOD_SOUND_TYPE_OGGVORBIS;
    }
    if (LooksLikeMP3(data, size))
        return FMOD_SOUND_TYPE_MPEG;
    return FMOD_SOUND_TYPE_UNKNOWN;
}

// Takes the source over: it ends up inside the decoder returned, or is destroyed when null is
// returned. The caller learns the reason for a null from result.
std::unique_ptr<Decoder> OpenDecoder(std::unique_ptr<ByteSource> source, const DecodeLimits& limits,
                                     bool accurateLength, FMOD_RESULT& result)
{
    // Set first, so that the early returns below report a format error without setting it
    // themselves.
    result = FMOD_ERR_FORMAT;
    if (!source)
        return nullptr;
    unsigned char head[128];
    // A source shorter than 128 bytes is no failure; DetectType is told how many really came.
    const std::size_t got = source->Read(head, sizeof(head));
    // The decoders parse from the start, so the bytes just looked at have to be given back.
    if (!source->Seek(0))
        return nullptr;
    const FMOD_SOUND_TYPE type = DetectType(head, got);
    if (type == FMOD_SOUND_TYPE_UNKNOWN)
        return nullptr;
    if (type == FMOD_SOUND_TYPE_MPEG)
    {
        auto decoder = std::make_unique<Mpg123Decoder>(std::move(source));
        // A decoder whose Open fails is destroyed on return, and the source goes with it.
        result = decoder->Open(limits, accurateLength);
        return result == FMOD_OK ? std::move(decoder) : nullptr;
    }
    // libsndfile sees only a container whose chunks lie inside the bytes.
    source = CheckedSource(std::move(source));
    // Null means that the container was refused; result still says FMOD_ERR_FORMAT.
    if (!source)
        return nullptr;
    auto decoder = std::make_unique<SndfileDecoder>(std::move(source));
    // The detected type is passed in because Open needs it to choose between the default speaker
    // orders.
    result = decoder->Open(type, limits);
    return result == FMOD_OK ? std::move(decoder) : nullptr;
}

// Reads the decoder to its end into out. The decoder must have been opened, so that channels is
// above 0. Failures leave out empty; damage after the first samples is no failure, and what came
// before it is kept.
FMOD_RESULT DecodeAll(Decoder& decoder, std::uint64_t sourceBytes, const DecodeLimits& limits, DecodedPCM& out,
                      const std::atomic<bool>* cancel)
{
    out = DecodedPCM{};
    const auto channels = static_cast<std::uint64_t>(decoder.channels);
    // A length the header counts exactly is refused before anything is stored; a claim is only
    // believed as far as the compressed size makes it plausible.
    if (decoder.declaredExact && decoder.declaredFrames > limits.maxSamples / channels)
        return FMOD_ERR_FORMAT;
    const std::uint64_t kPlausibleSamplesPerByte = 32;
    // Reserving is only a head start, and insert grows the buffer if more samples come. A
    // 1000-byte source that claims 1000000 stereo frames asks for 2000000 samples but gets at most
    // 1000 x 32 = 32000 reserved.
    if (decoder.declaredFrames > 0)
        out.samples.reserve(static_cast<std::size_t>(
            std::min({decoder.declaredFrames * channels, limits.maxSamples, sourceBytes * kPlausibleSamplesPerByte})));
    out.channels = decoder.channels;
    out.sampleRate = decoder.sampleRate;
    out.type = decoder.type;
    const std::size_t chunkFrames = 4096;
    std::vector<float> chunk(chunkFrames * static_cast<std::size_t>(channels));
    for (;;)
    {
        // Looked at once per chunk, so a cancel takes effect after at most one more read of 4096
        // frames. Relaxed order is enough, as no other data is passed along with the flag.
        if (cancel && cancel->load(std::memory_order_relaxed))
        {
            out = DecodedPCM{};
            return FMOD_ERR_FILE_EOF;
        }
        const std::size_t got = decoder.Read(chunk.data(), chunkFrames);
        if (got == 0)
            break;
        const std::size_t samples = got * static_cast<std::size_t>(channels);
        // Tested before the samples are stored and whatever the header said, so a stream with an
        // unknown or understated length cannot outgrow the limit either.
        if (out.samples.size() + samples > limits.maxSamples)
        {
            out = DecodedPCM{};
            return FMOD_ERR_FORMAT;
        }
        out.samples.insert(out.samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(samples));
        // Both decoders fill the request unless they have stopped, so a short read is the last
        // one.
        if (got < chunkFrames)
            break;
    }
    // stop is looked at only after the loop, as both decoders report trouble by a short read.
    // Refused discards what was decoded; Damaged fails only when nothing was.
    if (decoder.stop == Decoder::Stop::Refused || (decoder.stop == Decoder::Stop::Damaged && out.samples.empty()))
    {
        out = DecodedPCM{};
        return FMOD_ERR_FORMAT;
    }
    return FMOD_OK;
}
} // namespace FMOD::Decoding
