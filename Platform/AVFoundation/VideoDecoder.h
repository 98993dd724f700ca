#pragma once
// The decoding layer under the asset shapes: a movie container (any format FFmpeg's libavformat
// reads) opened from a file or from memory, its first video stream decoded by libavcodec and each
// frame turned into 32-bit BGRA by libswscale.
//
// Everything read from the input is bounded before it is used: the input's size, the number of
// streams, the frame size (checked on the stream's parameters and again by the codec before it
// allocates a picture), the declared frame count and duration, and the packets read for one frame.
// A damaged input gives a clear error text, never a crash, a hang or an over-allocation.
//
//   std::string error;
//   std::unique_ptr<VideoDecoder> decoder = VideoDecoder::OpenFile("/tmp/clip.mp4", VideoDecodeLimits(), error);
//   VideoFrame frame;
//   while (decoder->DecodeNextFrame(frame, error)) { ... frame.bgra, frame.presentationTime ... }

#include "Platform/AVFoundation/MediaTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct VideoDecodeLimits
{
    uint64_t maxInputBytes = uint64_t(4) << 30;
    int maxWidth = 4096;
    int maxHeight = 4096;
    int64_t maxFrames = 4 * 60 * 60 * 60;
    double maxDurationSeconds = 4 * 60 * 60;
    int maxStreams = 16;
    // Packets read without a frame coming out before the stream counts as damaged.
    int maxPacketsPerFrame = 256;
};

struct VideoStreamInfo
{
    int width = 0;
    int height = 0;
    // Invalid when the container does not say.
    MediaTime duration;
    // The declared frame count, 0 when the container does not say.
    int64_t frameCount = 0;
    double frameRate = 0.0;
    int audioTrackCount = 0;
};

struct VideoFrame
{
    int width = 0;
    int height = 0;
    // Rows from the top, width * 4 bytes each.
    std::vector<uint8_t> bgra;
    MediaTime presentationTime;
};

class VideoDecoder
{
public:
    // The media time scale of every time this layer gives.
    static constexpr int32_t kTimescale = 90000;

    // Null with the error when the input cannot be opened, holds no video stream, breaks a limit, or
    // its video track has no frame its decoder takes (the error then gives the decoder's reason).
    static std::unique_ptr<VideoDecoder> OpenFile(const std::string& path, const VideoDecodeLimits& limits,
                                                  std::string& error);
    // A web URL (http or https) read through FFmpeg's network protocols, nothing else; reads time
    // out after ten seconds without data.
    static std::unique_ptr<VideoDecoder> OpenWebURL(const std::string& url, const VideoDecodeLimits& limits,
                                                    std::string& error);
    // The bytes must outlive the decoder.
    static std::unique_ptr<VideoDecoder> OpenMemory(const uint8_t* data, size_t size, const VideoDecodeLimits& limits,
                                                    std::string& error);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    const VideoStreamInfo& GetInfo() const { return m_Info; }

    // The next frame in presentation order. False at the end (error empty) or when the stream is
    // damaged or breaks a limit (error set); after that every call answers false.
    bool DecodeNextFrame(VideoFrame& frame, std::string& error);
    int64_t GetFramesDecoded() const { return m_FramesDecoded; }

private:
    struct State;
    VideoDecoder();
    static std::unique_ptr<VideoDecoder> Open(std::unique_ptr<State> state, const VideoDecodeLimits& limits,
                                              std::string& error);
    static std::unique_ptr<VideoDecoder> Analyse(std::unique_ptr<State> state, const VideoDecodeLimits& limits,
                                                 std::string& error);
    bool ConvertFrame(VideoFrame& frame, std::string& error);
    // Leaves the next decoded frame in the state; false at the end or on a damaged stream (error set).
    bool ReceiveFrame(std::string& error);

    std::unique_ptr<State> m_State;
    VideoDecodeLimits m_Limits;
    VideoStreamInfo m_Info;
    int64_t m_FramesDecoded = 0;
    bool m_Finished = false;
    bool m_Draining = false;
    // The first frame, decoded when the track was opened, waits for the first DecodeNextFrame.
    bool m_HaveFrame = false;
    // Packets the decoder refused.
    int m_Refused = 0;
};
