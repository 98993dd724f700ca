#pragma once
// Test support: short clips made at test time by the ffmpeg command from generated frames.
//   std::string clip = MakeFourColourClip(folder.Path());   // empty when ffmpeg fails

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
