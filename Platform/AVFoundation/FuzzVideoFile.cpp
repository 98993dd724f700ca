// Bytes of any movie container through the decoding layer, with caps small enough that a frame
// size, frame count or duration read from the input beyond them shows as a refusal, not as memory
// or time.
#include "Platform/AVFoundation/VideoDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VideoDecodeLimits limits;
    limits.maxInputBytes = 1u << 20;
    limits.maxWidth = 256;
    limits.maxHeight = 256;
    limits.maxFrames = 64;
    limits.maxDurationSeconds = 60.0;
    limits.maxStreams = 4;
    limits.maxPacketsPerFrame = 64;
    std::string error;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::OpenMemory(data, size, limits, error);
    if (decoder == nullptr)
        return 0;
    VideoFrame frame;
    while (decoder->DecodeNextFrame(frame, error))
    {
        if (frame.width > limits.maxWidth || frame.height > limits.maxHeight)
            __builtin_trap();
    }
    return 0;
}
