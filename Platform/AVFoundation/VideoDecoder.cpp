/*
 * Opens a movie from a file, memory or a web URL and hands out its first video stream as tightly
 * packed BGRA frames with times. Each opener fills a State and passes it to Open, which sets up
 * FFmpeg's input, then to Analyse, which checks the limits, opens the codec and decodes one frame
 * ahead. DecodeNextFrame takes that waiting frame first and afterwards pulls more through
 * ReceiveFrame, turning each into pixels with ConvertFrame. A failure while opening returns null
 * and the State's destructor releases whatever was built so far; a failure while decoding sets
 * m_Finished, which ends the stream for good. The allocation cap and the log callback are shared
 * by the whole process.
 */
#include "Platform/AVFoundation/VideoDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

// Owns every FFmpeg object and the file handle of one decoder. It must stay at one heap address,
// because Open gives FFmpeg a raw pointer to it for Read and Seek; moving the unique_ptr that
// holds it keeps that address. One source is in use at a time: a non-null file, a non-empty
// webURL, or else the bytes in memory.
struct VideoDecoder::State
{
    // The input: a file or bytes in memory, read through one callback.
    FILE* file = nullptr;
    // Borrowed from the caller of OpenMemory and not freed here.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Stays between 0 and size: Read advances by at most what is left and Seek refuses targets
    // past the end, so the subtraction in Read cannot wrap.
    size_t position = 0;
    uint64_t fileSize = 0;
    std::string webURL;

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    int stream = -1;
    // In the stream's own time base, not in kTimescale ticks; ConvertFrame subtracts it before it
    // rescales.
    int64_t startTime = 0;
    // The scaler's output: FFmpeg's own aligned buffer, as its vector code writes whole aligned
    // blocks that may pass the end of a row of the exact width.
    uint8_t* converted[4] = {};
    int convertedLinesize[4] = {};
    int convertedWidth = 0, convertedHeight = 0;

    // Runs for a half-built State too, since each opening step returns early on failure; the
    // FFmpeg calls here accept null pointers. The format is closed before the io context and the
    // file because it still refers to them.
    ~State()
    {
        av_freep(&converted[0]);
        sws_freeContext(scaler);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        // The buffer is freed through io rather than through a pointer kept from Open, as FFmpeg
        // may have replaced it with another. For a web input io is null: FFmpeg made that
        // connection itself and closes it with the format.
        if (io != nullptr)
            av_freep(&io->buffer);
        avio_context_free(&io);
        if (file != nullptr)
            std::fclose(file);
    }

    // FFmpeg's read callback, which may return fewer bytes than asked. The end is reported as
    // AVERROR_EOF, since FFmpeg does not take 0 as the end of the input. Empty memory input gets
    // that answer on the first call, before data is touched.
    static int Read(void* opaque, uint8_t* buffer, int size)
    {
        State& state = *static_cast<State*>(opaque);
        if (state.file != nullptr)
        {
            const size_t read = std::fread(buffer, 1, size_t(size), state.file);
            return read == 0 ? AVERROR_EOF : int(read);
        }
        const size_t left = state.size - state.position;
        const size_t count = std::min(left, size_t(size));
        if (count == 0)
            return AVERROR_EOF;
        std::memcpy(buffer, state.data + state.position, count);
        state.position += count;
        return int(count);
    }

    // FFmpeg's seek callback: returns the new position, or -1 with a refused target. A target
    // equal to the total is allowed and makes the next Read report the end.
    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        State& state = *static_cast<State*>(opaque);
        const uint64_t total = state.file != nullptr ? state.fileSize : uint64_t(state.size);
        // AVSEEK_FORCE is only a hint or-ed into whence; left in, it would make the comparisons
        // below fail.
        whence &= ~AVSEEK_FORCE;
        // A question about the size, not a move: the position stays where it was.
        if (whence == AVSEEK_SIZE)
            return int64_t(total);
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = state.file != nullptr ? int64_t(std::ftell(state.file)) : int64_t(state.position);
        else if (whence == SEEK_END)
            base = int64_t(total);
        else if (whence != SEEK_SET)
            return -1;
        const int64_t target = base + offset;
        if (target < 0 || uint64_t(target) > total)
            return -1;
        if (state.file != nullptr)
            return std::fseek(state.file, long(target), SEEK_SET) == 0 ? target : -1;
        state.position = size_t(target);
        return target;
    }
};

namespace VideoDecoderDetail
{
// The movie containers read: single files only, never playlists or formats that name other files
// or streams (HLS, DASH, concat lists, image sequences).
const char* const kContainerFormats = "matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,avi,flv,mpegts,mpeg,ogg,nut,ivf";

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// FFmpeg's demuxers size their tables by the counts a container declares before they know whether
// the bytes hold them (a QuickTime file of 3 KB asked for 400 MB at once): no single allocation may
// be larger than two frames of the limits and the tables the input can hold (16 bytes per byte of
// it), and 16 MB besides. The cap is FFmpeg's, for the whole process: it only ever rises, so that a
// decoder of a larger input is never held to a smaller one's.
void CapAllocations(const VideoDecodeLimits& limits, uint64_t inputBytes)
{
    // The highest cap set so far in this process, shared by all decoders and threads.
    static std::atomic<uint64_t> s_Cap{0};
    // Four bytes for each pixel, the size of a BGRA frame; the limits are raised to at least 1 so
    // that neither factor is zero or negative.
    const uint64_t frame = uint64_t(std::max(limits.maxWidth, 1)) * uint64_t(std::max(limits.maxHeight, 1)) * 4;
    // The input size is clamped to 2^36 before the multiplication, so the product is at most 2^40
    // and cannot overflow.
    const uint64_t tables = std::min(inputBytes, uint64_t(1) << 36) * 16;
    // With the default 4096x4096 limits two frames are 128 MB, so a 3 KB file gets 144 MB in all.
    // The tables take over once the input passes 8 MB: a 100 MB file gets 1600 MB and the 16 MB on
    // top.
    const uint64_t cap = std::max(frame * 2, tables) + (uint64_t(16) << 20);
    uint64_t held = s_Cap.load();
    // A failed exchange reloads held, so the loop ends either when this cap is stored or when
    // another thread's is at least as high. After a successful exchange held is still the old,
    // lower value, which is what the test below relies on to tell the two apart.
    while (cap > held && !s_Cap.compare_exchange_weak(held, cap))
    {
    }
    if (cap > held)
        av_max_alloc(size_t(std::min<uint64_t>(cap, SIZE_MAX)));
}

// The last error FFmpeg logged on this thread while a decoder listened, without its line end.
thread_local std::string* t_LoggedError = nullptr;

// FFmpeg calls this for messages of every level, on whichever thread logs them. Lower numbers are
// more severe, so errors and worse are kept and warnings dropped. Each message replaces the one
// before it, and one longer than 511 characters is cut.
void KeepLoggedError(void*, int level, const char* format, va_list arguments)
{
    if (t_LoggedError == nullptr || level > AV_LOG_ERROR)
        return;
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    *t_LoggedError = text;
    while (!t_LoggedError->empty() && (t_LoggedError->back() == '\n' || t_LoggedError->back() == ' '))
        t_LoggedError->pop_back();
}

// FFmpeg's own log stays quiet: this layer reports its errors as texts, the reasons FFmpeg gives
// among them.
void QuietLog()
{
    // A function-local static runs its initialiser once even when several threads open their first
    // decoder together.
    static const bool s_Quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(&KeepLoggedError);
        return true;
    }();
    (void)s_Quiet;
}

// Listens to FFmpeg's errors on this thread while it lives.
class LoggedErrorScope
{
public:
    // Scopes can nest: the inner one collects while it lives and its destructor gives the outer
    // one its place back. Both ends must run on the same thread, because the pointer is
    // thread-local, and a copy would restore it twice.
    LoggedErrorScope() : m_Previous(t_LoggedError) { t_LoggedError = &text; }
    ~LoggedErrorScope() { t_LoggedError = m_Previous; }
    LoggedErrorScope(const LoggedErrorScope&) = delete;
    LoggedErrorScope& operator=(const LoggedErrorScope&) = delete;
    std::string text;

private:
    std::string* m_Previous;
};
} // namespace VideoDecoderDetail

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

// Measures the file by seeking to its end, so the path must name something seekable. A file of
// exactly maxInputBytes is accepted. On the early returns the State closes the file.
std::unique_ptr<VideoDecoder> VideoDecoder::OpenFile(const std::string& path, const VideoDecodeLimits& limits,
                                                     std::string& error)
{
    std::unique_ptr<State> state(new State());
    state->file = std::fopen(path.c_str(), "rb");
    if (state->file == nullptr)
    {
        error = "cannot open the file " + path;
        return nullptr;
    }
    if (std::fseek(state->file, 0, SEEK_END) != 0)
    {
        error = "cannot read the file " + path;
        return nullptr;
    }
    const long size = std::ftell(state->file);
    // The demuxer expects to start reading at the first byte.
    std::fseek(state->file, 0, SEEK_SET);
    if (size < 0 || uint64_t(size) > limits.maxInputBytes)
    {
        error = "the file is larger than the video layer reads";
        return nullptr;
    }
    state->fileSize = uint64_t(size);
    return Open(std::move(state), limits, error);
}

// The size is checked before anything is allocated; the bytes are used in place, without a copy.
std::unique_ptr<VideoDecoder> VideoDecoder::OpenMemory(const uint8_t* data, size_t size,
                                                       const VideoDecodeLimits& limits, std::string& error)
{
    if (uint64_t(size) > limits.maxInputBytes)
    {
        error = "the data is larger than the video layer reads";
        return nullptr;
    }
    std::unique_ptr<State> state(new State());
    state->data = data;
    state->size = size;
    return Open(std::move(state), limits, error);
}

std::unique_ptr<VideoDecoder> VideoDecoder::OpenWebURL(const std::string& url, const VideoDecodeLimits& limits,
                                                       std::string& error)
{
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0)
    {
        error = "not a web URL";
        return nullptr;
    }
    std::unique_ptr<State> state(new State());
    state->webURL = url;
    return Open(std::move(state), limits, error);
}

// Has two routes to an open format context: FFmpeg's own network input for a web URL, and a custom
// io context over State's callbacks for files and memory. Both end in Analyse. The cap is set
// first because opening the container already allocates.
std::unique_ptr<VideoDecoder> VideoDecoder::Open(std::unique_ptr<State> state, const VideoDecodeLimits& limits,
                                                 std::string& error)
{
    VideoDecoderDetail::QuietLog();
    // A web input's size is not known before it is read: its tables get what a 4 MB file's would.
    const uint64_t inputBytes = state->file != nullptr   ? state->fileSize
                                : !state->webURL.empty() ? uint64_t(4) << 20
                                                         : uint64_t(state->size);
    VideoDecoderDetail::CapAllocations(limits, inputBytes);
    if (!state->webURL.empty())
    {
        // Allocated here rather than by avformat_open_input so that the limits below already hold
        // while the header is read.
        state->format = avformat_alloc_context();
        if (state->format == nullptr)
        {
            error = "out of memory";
            return nullptr;
        }
        // Bounds what is read to recognise the format and its streams: 1 MB of data and 5 seconds
        // of media.
        state->format->probesize = 1 << 20;
        state->format->max_analyze_duration = 5 * AV_TIME_BASE;
        state->format->max_streams = limits.maxStreams;
        AVDictionary* options = nullptr;
        // https runs over tls, and tls over tcp, so the lower protocols have to be listed as well.
        // The list also holds for anything the container or a redirect names, which keeps local
        // files out.
        av_dict_set(&options, "protocol_whitelist", "http,https,tcp,tls", 0);
        av_dict_set(&options, "format_whitelist", VideoDecoderDetail::kContainerFormats, 0);
        // In microseconds: ten seconds.
        av_dict_set(&options, "rw_timeout", "10000000", 0);
        av_dict_set(&options, "tls_verify", "1", 0);
        const int opened = avformat_open_input(&state->format, state->webURL.c_str(), nullptr, &options);
        // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success
        // and failure alike.
        av_dict_free(&options);
        if (opened < 0)
        {
            state->format = nullptr;
            error = "cannot open " + state->webURL + " (" + VideoDecoderDetail::ErrorText(opened) + ")";
            return nullptr;
        }
        return Analyse(std::move(state), limits, error);
    }
    const int bufferSize = 32 * 1024;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
    if (buffer == nullptr)
    {
        error = "out of memory";
        return nullptr;
    }
    // The 0 opens it for reading, with no write callback. On success the io context holds the
    // buffer and State's destructor frees both.
    state->io = avio_alloc_context(buffer, bufferSize, 0, state.get(), &State::Read, nullptr, &State::Seek);
    state->format = avformat_alloc_context();
    if (state->io == nullptr || state->format == nullptr)
    {
        // Without an io context nothing else holds the buffer; with one, freeing it here as well
        // would be a double free.
        if (state->io == nullptr)
            av_free(buffer);
        error = "out of memory";
        return nullptr;
    }
    state->format->pb = state->io;
    // Tells FFmpeg that pb belongs to the caller, so closing the format leaves it to State's
    // destructor.
    state->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    state->format->probesize = 1 << 20;
    state->format->max_analyze_duration = 5 * AV_TIME_BASE;
    state->format->max_streams = limits.maxStreams;
    // Playlists and references to other files are not followed: the input is one container.
    AVDictionary* options = nullptr;
    // No protocol has this name, so a container that points to another file or address cannot have
    // it opened. The main input needs none, as it comes through pb.
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    av_dict_set(&options, "format_whitelist", VideoDecoderDetail::kContainerFormats, 0);
    const int opened = avformat_open_input(&state->format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
    {
        // avformat_open_input frees the context on failure.
        state->format = nullptr;
        error = "not a movie container (" + VideoDecoderDetail::ErrorText(opened) + ")";
        return nullptr;
    }
    return Analyse(std::move(state), limits, error);
}

// Checks the declared values against the limits before the codec is opened, then proves that the
// track can be decoded by fetching its first frame. The order matters: ReceiveFrame needs the
// codec, packet and frame in place and the State already moved into the decoder.
std::unique_ptr<VideoDecoder> VideoDecoder::Analyse(std::unique_ptr<State> state, const VideoDecodeLimits& limits,
                                                    std::string& error)
{
    if (state->format->nb_streams > unsigned(limits.maxStreams))
    {
        error = "too many streams";
        return nullptr;
    }

    // The stream analysis decodes a few frames: its codecs get the same frame-size cap.
    const unsigned streams = state->format->nb_streams;
    // One dictionary for each stream known before the analysis. Some containers reveal streams
    // only while they are read, so the loop further down asks for nb_streams again.
    std::vector<AVDictionary*> streamOptions(streams, nullptr);
    const std::string maxPixels = std::to_string(int64_t(limits.maxWidth) * limits.maxHeight);
    for (AVDictionary*& entry : streamOptions)
    {
        av_dict_set(&entry, "max_pixels", maxPixels.c_str(), 0);
        av_dict_set(&entry, "threads", "1", 0);
    }
    const int found = avformat_find_stream_info(state->format, streams > 0 ? streamOptions.data() : nullptr);
    // The analysis does not take over the dictionaries, so they are freed before its result is
    // looked at.
    for (AVDictionary*& entry : streamOptions)
        av_dict_free(&entry);
    if (found < 0)
    {
        error = "damaged movie container (" + VideoDecoderDetail::ErrorText(found) + ")";
        return nullptr;
    }

    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
    decoder->m_Limits = limits;
    VideoStreamInfo& info = decoder->m_Info;
    // Counts every audio stream but keeps the index of the first video stream alone; later video
    // streams are ignored.
    for (unsigned i = 0; i < state->format->nb_streams; ++i)
    {
        const AVCodecParameters* parameters = state->format->streams[i]->codecpar;
        if (parameters->codec_type == AVMEDIA_TYPE_AUDIO)
            ++info.audioTrackCount;
        else if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && state->stream < 0)
            state->stream = int(i);
    }
    if (state->stream < 0)
    {
        error = "no video track";
        return nullptr;
    }
    AVStream* stream = state->format->streams[state->stream];
    const AVCodecParameters* parameters = stream->codecpar;
    // Width and height are checked one by one because max_pixels limits only their product:
    // 8192x2048 has as many pixels as 4096x4096 and would pass it.
    if (parameters->width < 1 || parameters->height < 1 || parameters->width > limits.maxWidth ||
        parameters->height > limits.maxHeight)
    {
        error = "frame size " + std::to_string(parameters->width) + "x" + std::to_string(parameters->height) +
                " outside 1x1 to " + std::to_string(limits.maxWidth) + "x" + std::to_string(limits.maxHeight);
        return nullptr;
    }
    info.width = parameters->width;
    info.height = parameters->height;
    // A count of 0 means that the container does not say, and passes. DecodeNextFrame counts the
    // real frames against the same limit.
    if (stream->nb_frames < 0 || stream->nb_frames > limits.maxFrames)
    {
        error = "frame count " + std::to_string(int64_t(stream->nb_frames)) + " beyond the cap";
        return nullptr;
    }
    info.frameCount = stream->nb_frames;
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        info.frameRate = av_q2d(stream->avg_frame_rate);

    // The duration: the stream's own, else the container's.
    double seconds = -1.0;
    // For example, 180000 ticks of a 1/90000 time base give 2.0 seconds. The container's duration
    // is in AV_TIME_BASE units, microseconds, instead.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 && stream->time_base.num > 0 &&
        stream->time_base.den > 0)
        seconds = double(stream->duration) * av_q2d(stream->time_base);
    else if (state->format->duration != AV_NOPTS_VALUE && state->format->duration > 0)
        seconds = double(state->format->duration) / AV_TIME_BASE;
    // Still -1.0 when neither source gave a duration; info.duration then stays invalid and no
    // limit applies.
    if (seconds >= 0.0)
    {
        if (!std::isfinite(seconds) || seconds > limits.maxDurationSeconds)
        {
            error = "duration beyond the cap";
            return nullptr;
        }
        info.duration = MediaTime::MakeWithSeconds(seconds, kTimescale);
    }
    // Frame times are counted from here, so a stream whose stamps begin at 500 still starts at
    // zero.
    state->startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;

    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr)
    {
        error = "no decoder for the video track";
        return nullptr;
    }
    state->codec = avcodec_alloc_context3(codec);
    if (state->codec == nullptr || avcodec_parameters_to_context(state->codec, parameters) < 0)
    {
        error = "the video track's parameters are damaged";
        return nullptr;
    }
    state->codec->max_pixels = int64_t(limits.maxWidth) * limits.maxHeight;
    // A single-threaded codec decodes, and logs, on the calling thread. KeepLoggedError depends on
    // this, as t_LoggedError is null on other threads.
    state->codec->thread_count = 1;
    state->codec->pkt_timebase = stream->time_base;
    const int codecOpened = avcodec_open2(state->codec, codec, nullptr);
    if (codecOpened < 0)
    {
        error = "cannot open the video decoder (" + VideoDecoderDetail::ErrorText(codecOpened) + ")";
        return nullptr;
    }
    state->packet = av_packet_alloc();
    state->decoded = av_frame_alloc();
    if (state->packet == nullptr || state->decoded == nullptr)
    {
        error = "out of memory";
        return nullptr;
    }
    // ReceiveFrame reads m_State, so the State moves in before the first decode; the local state
    // is empty from here on.
    decoder->m_State = std::move(state);
    // A track whose decoder refuses every frame (headers beyond the size cap, damaged data) cannot
    // be played: it is refused now, with the decoder's reason, as a clip beyond the limits is. The
    // first frame stays for the first DecodeNextFrame.
    VideoDecoderDetail::LoggedErrorScope logged;
    std::string failure;
    if (!decoder->ReceiveFrame(failure))
    {
        // FFmpeg's logged message usually names the cause, while failure holds the more general
        // text of an error code, so the log comes first.
        const std::string& reason = !logged.text.empty() ? logged.text : failure;
        error =
            decoder->m_Refused > 0 ? "no frame of the video track could be decoded" : "the video track holds no frame";
        if (!reason.empty())
            error += " (" + reason + ")";
        return nullptr;
    }
    decoder->m_HaveFrame = true;
    return decoder;
}

// Clears the error first, so that a false answer with an empty error means the end. Every path
// that returns false has set m_Finished, here or in ReceiveFrame, which makes later calls return
// at once.
bool VideoDecoder::DecodeNextFrame(VideoFrame& frame, std::string& error)
{
    error.clear();
    if (m_Finished)
        return false;
    // Takes the frame left by Analyse exactly once: the exchange clears the flag, and from the
    // second call on ReceiveFrame runs.
    if (!std::exchange(m_HaveFrame, false) && !ReceiveFrame(error))
        return false;
    State& state = *m_State;
    // Checked after a frame has arrived, so a stream of exactly maxFrames frames ends without an
    // error and only one more frame breaks the limit.
    if (m_FramesDecoded >= m_Limits.maxFrames)
    {
        av_frame_unref(state.decoded);
        m_Finished = true;
        error = "more frames than the cap";
        return false;
    }
    // Counted before the conversion, because ConvertFrame uses the count minus one as the frame's
    // index when there is no time stamp.
    ++m_FramesDecoded;
    const bool converted = ConvertFrame(frame, error);
    av_frame_unref(state.decoded);
    if (!converted)
        m_Finished = true;
    return converted;
}

// Asks the codec for a frame first and feeds it a packet only when it answers EAGAIN, since one
// packet may yield several frames and some codecs need several packets for one. The packet count
// starts anew with each call.
bool VideoDecoder::ReceiveFrame(std::string& error)
{
    State& state = *m_State;
    for (int packets = 0;;)
    {
        const int received = avcodec_receive_frame(state.codec, state.decoded);
        if (received == 0)
            return true;
        // The codec has been drained completely: the normal end, with no error text.
        if (received == AVERROR_EOF)
        {
            m_Finished = true;
            return false;
        }
        if (received != AVERROR(EAGAIN))
        {
            m_Finished = true;
            error = "damaged video frame (" + VideoDecoderDetail::ErrorText(received) + ")";
            return false;
        }
        // All input has been sent and the codec still asks for more; going on would read past the
        // end again and again.
        if (m_Draining)
        {
            m_Finished = true;
            return false;
        }
        // Packets of other streams count too, so a long run of audio cannot keep the loop going
        // without bound. With the default of 256, a frame that comes out after the 256th packet is
        // still accepted.
        if (++packets > m_Limits.maxPacketsPerFrame)
        {
            m_Finished = true;
            error = "no frame in the stream's packets";
            return false;
        }
        const int read = av_read_frame(state.format, state.packet);
        // A read error is handled like the end of the input, so frames still inside the decoder
        // come out first.
        if (read < 0)
        {
            // The end of the input: the decoder hands out what it still holds.
            m_Draining = true;
            avcodec_send_packet(state.codec, nullptr);
            continue;
        }
        if (state.packet->stream_index == state.stream)
        {
            const int sent = avcodec_send_packet(state.codec, state.packet);
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
            {
                av_packet_unref(state.packet);
                m_Finished = true;
                error = "damaged video packet (" + VideoDecoderDetail::ErrorText(sent) + ")";
                return false;
            }
            // A packet the decoder refused is passed over; a track that has only those plays nothing.
            if (sent == AVERROR_INVALIDDATA)
                ++m_Refused;
        }
        // Each packet filled by av_read_frame must be released before the next read, including
        // those of other streams.
        av_packet_unref(state.packet);
    }
}

// Turns the decoded frame into BGRA in State's aligned buffer, copies the rows without padding
// into the caller's frame, then works out the time. The caller releases the decoded frame.
bool VideoDecoder::ConvertFrame(VideoFrame& frame, std::string& error)
{
    State& state = *m_State;
    const AVFrame& source = *state.decoded;
    // A stream can change its frame size midway, so each frame is checked again and not just the
    // track's parameters.
    if (source.width < 1 || source.height < 1 || source.width > m_Limits.maxWidth || source.height > m_Limits.maxHeight)
    {
        error = "frame size outside the cap";
        return false;
    }
    // Reuses the scaler while size and pixel format stay the same, otherwise frees it and makes a
    // new one, so the result has to replace the old pointer. Source and target sizes are equal:
    // only the pixel format changes.
    state.scaler =
        sws_getCachedContext(state.scaler, source.width, source.height, AVPixelFormat(source.format), source.width,
                             source.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (state.scaler == nullptr)
    {
        error = "the frame's pixel format cannot be converted";
        return false;
    }
    if (state.convertedWidth != source.width || state.convertedHeight != source.height)
    {
        av_freep(&state.converted[0]);
        // Reset before the allocation so that the recorded size never describes a buffer that has
        // been freed.
        state.convertedWidth = state.convertedHeight = 0;
        if (av_image_alloc(state.converted, state.convertedLinesize, source.width, source.height, AV_PIX_FMT_BGRA, 64) <
            0)
        {
            error = "out of memory";
            return false;
        }
        state.convertedWidth = source.width;
        state.convertedHeight = source.height;
    }
    if (sws_scale(state.scaler, source.data, source.linesize, 0, source.height, state.converted,
                  state.convertedLinesize) != source.height)
    {
        error = "the frame cannot be converted";
        return false;
    }
    frame.width = source.width;
    frame.height = source.height;
    const size_t row = size_t(source.width) * 4;
    // The caller's rows are packed, the scaler's are padded to 64 bytes: at a width of 50 a row
    // has 200 bytes, but the next one starts 256 bytes on in the converted buffer. A single copy
    // of the whole picture would therefore shear it.
    frame.bgra.resize(row * size_t(source.height));
    for (int y = 0; y < source.height; ++y)
        std::memcpy(frame.bgra.data() + row * size_t(y),
                    state.converted[0] + size_t(y) * size_t(state.convertedLinesize[0]), row);
    const AVStream* stream = state.format->streams[state.stream];
    int64_t pts = source.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = source.pts;
    if (pts == AV_NOPTS_VALUE)
    {
        // No time stamp: the frame follows the previous one at the stream's rate.
        const double rate = m_Info.frameRate > 0.0 ? m_Info.frameRate : 25.0;
        // The third frame has m_FramesDecoded at 3, so at the fallback rate of 25 it gets 2 / 25 =
        // 0.08 seconds, which is 7200 ticks.
        frame.presentationTime = MediaTime::MakeWithSeconds(double(m_FramesDecoded - 1) / rate, kTimescale);
        return true;
    }
    const AVRational scale{1, kTimescale};
    int64_t fromStart = 0;
    // Stamps come from the input and may be extreme; a difference that does not fit int64_t gives
    // time zero. A stamp before the start time gives a negative time.
    if (__builtin_sub_overflow(pts, state.startTime, &fromStart))
        fromStart = 0;
    // With a 1/1000 time base, a stamp of 1500 and a start of 500 leave 1000, which becomes 90000
    // ticks, one second.
    const int64_t ticks = av_rescale_q(fromStart, stream->time_base, scale);
    frame.presentationTime = MediaTime::Make(ticks, kTimescale);
    return true;
}
