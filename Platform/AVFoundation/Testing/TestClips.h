#pragma once
// Test support: short clips made at test time by the ffmpeg command from generated frames.
//   std::string clip = MakeFourColourClip(folder.Path());   // empty when ffmpeg fails

#include <cstdio>
#include <cstdlib>
#include <string>

// The four colours of MakeFourColourClip, in order, as RGB.
struct TestClipColour
{
    unsigned char r, g, b;
};
// The generated frames pass through YUV once, so a channel may differ by a few steps.
constexpr int kTestClipTolerance = 4;
constexpr TestClipColour kFourColourClipColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// A 2 s clip of 64 x 48 pixels at 20 frames a second: red, green, blue and white, 0.5 s each,
// losslessly coded (FFV1 in Matroska). Empty on failure.
// secondsEach makes each colour last that long instead, size ("WxH") the frames that big.
inline std::string MakeFourColourClip(const std::string& folder, const std::string& name = "four-colours.mkv",
                                      const char* secondsEach = "0.5", const std::string& size = "64x48")
{
    const std::string path = folder + "/" + name;
    std::string command = "ffmpeg -v error -nostdin -y";
    for (const char* colour : {"0xFF0000", "0x00FF00", "0x0000FF", "0xFFFFFF"})
        command += std::string(" -f lavfi -i color=c=") + colour + ":s=" + size + ":r=20:d=" + secondsEach;
    command +=
        " -filter_complex '[0:v][1:v][2:v][3:v]concat=n=4:v=1:a=0' -c:v ffv1 -pix_fmt bgr0 '" + path + "' </dev/null";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// A 0.5 s motion-JPEG AVI of 64 x 48 pixels whose every frame's own header claims 65000 x 65000
// pixels: the container says 64 x 48, and the decoder refuses each frame. Empty on failure.
inline std::string MakeOversizedFramesClip(const std::string& folder)
{
    const std::string path = folder + "/oversized-frames.avi";
    const std::string command = "ffmpeg -v error -nostdin -y -f lavfi -i color=c=0xFF0000:s=64x48:r=20:d=0.5 "
                                "-c:v mjpeg -pix_fmt yuvj420p '" +
                                path + "' </dev/null";
    if (std::system(command.c_str()) != 0)
        return std::string();
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr)
        return std::string();
    std::string bytes;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
        bytes.append(chunk, got);
    // Each frame's start-of-frame segment: FF C0, its length, the precision, then the height and
    // the width, two bytes each.
    int patched = 0;
    for (std::size_t i = 0; i + 9 <= bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == 0xC0)
        {
            for (std::size_t at : {i + 5, i + 7})
            {
                bytes[at] = static_cast<char>(0xFD);
                bytes[at + 1] = static_cast<char>(0xE8);
            }
            ++patched;
        }
    std::rewind(file);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return written && patched > 0 ? path : std::string();
}
