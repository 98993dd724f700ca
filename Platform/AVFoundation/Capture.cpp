/*
 * Delivers camera pictures as BGRA sample buffers, taken from a V4L2 device or, when none is
 * found, from a generated picture of a moving bar. A device is wrapped in an input, a session
 * takes one input and one output, and starting it opens the stream and a repeating timer on the
 * main run loop. Each timer turn fetches at most one frame and hands it to the output's delegate.
 * An empty device path marks the generated source throughout. The stream's size and the timer's
 * interval are fixed at the start, so later changes to them need a stop and a new start.
 */
#include "Platform/AVFoundation/Capture.h"

#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/Foundation/RunLoop.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

const char* const kCaptureSessionPreset352x288 = "AVCaptureSessionPreset352x288";
const char* const kCaptureSessionPreset640x480 = "AVCaptureSessionPreset640x480";
const char* const kCaptureSessionPreset1280x720 = "AVCaptureSessionPreset1280x720";
const char* const kCaptureSessionPreset1920x1080 = "AVCaptureSessionPreset1920x1080";
const char* const kCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";

namespace CaptureDetail
{
// Statuses set by hand, by media type; an entry here wins over what the system says.
std::map<std::string, int>& AuthorizationOverrides()
{
    static std::map<std::string, int> s_Overrides;
    return s_Overrides;
}

struct PresetSize
{
    const char* name;
    int width, height;
};
// The last entry repeats the 1280x720 size, so lists built from this table can hold that pair
// twice; SupportsSize only asks whether a pair is present.
const PresetSize kPresets[] = {
    {kCaptureSessionPreset352x288, 352, 288},   {kCaptureSessionPreset640x480, 640, 480},
    {kCaptureSessionPreset1280x720, 1280, 720}, {kCaptureSessionPreset1920x1080, 1920, 1080},
    {kCaptureSessionPresetHigh, 1280, 720},
};

// A signal can interrupt the call before it has done anything, so EINTR is retried. Other
// failures, such as EAGAIN when no frame is ready, go back to the caller with errno as the call
// left it.
int Ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
}

// The first "/dev/videoN" that captures video frames by streaming, or empty.
std::string FindCaptureDevice(std::string& name)
{
    // Device numbers can have gaps, so a node that does not open is skipped and does not end the
    // search.
    for (int i = 0; i < 64; ++i)
    {
        const std::string path = "/dev/video" + std::to_string(i);
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability caps{};
        // device_caps describes this node, while capabilities covers the whole physical device and
        // serves only when the driver leaves device_caps at zero. A camera's metadata node, for
        // example, may show capture in the second but not in the first. Both bits are required,
        // hence the comparison with the full mask.
        const bool capture =
            Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
            ((caps.device_caps ? caps.device_caps : caps.capabilities) &
             (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING)) == (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING);
        close(fd);
        if (capture)
        {
            // The card name is a fixed-size array; strnlen keeps the read inside it even without a
            // terminator.
            name.assign(reinterpret_cast<const char*>(caps.card),
                        strnlen(reinterpret_cast<const char*>(caps.card), sizeof(caps.card)));
            return path;
        }
    }
    return std::string();
}

// Colour conversion overshoots at the ends: a luma of 255 without chroma gives (298 * 239 + 128)
// >> 8 = 278, which becomes 255 here, where a plain cast would wrap to 22.
uint8_t Clamp(int value)
{
    return uint8_t(std::min(255, std::max(0, value)));
}
} // namespace CaptureDetail

// Rates and durations run opposite ways, so the highest rate gives the shortest duration: 1 to 30
// frames a second means durations from 1/30 s to 1 s. A rate of zero or less gives a zero duration
// instead of a division by zero.
FrameRateRange FrameRateRange::Make(double minRate, double maxRate)
{
    FrameRateRange range;
    range.minFrameRate = minRate;
    range.maxFrameRate = maxRate;
    range.minFrameDuration = MediaTime::MakeWithSeconds(maxRate > 0.0 ? 1.0 / maxRate : 0.0, 600000);
    range.maxFrameDuration = MediaTime::MakeWithSeconds(minRate > 0.0 ? 1.0 / minRate : 0.0, 600000);
    return range;
}

// Frame n is grey with a white bar whose left edge has moved n steps, wrapping at the width. The
// picture depends on nothing but the arguments, so a caller can work out any frame's content. The
// width must be positive, as it is the divisor.
std::vector<uint8_t> MakeTestPatternFrame(int width, int height, int64_t n)
{
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 96);
    const int left = int((n * kTestPatternBarStep) % width);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = pixels.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x)
        {
            // Distance from the bar's left edge, measured with wrapping. Adding the width keeps
            // the remainder from going negative: at width 640 and left 630, column 5 gives (5 -
            // 630 + 640) % 640 = 15, so it belongs to a bar wider than 15 that runs over the right
            // edge.
            const bool bar = ((x - left + width) % width) < kTestPatternBarWidth;
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = bar ? 255 : 96;
            // The initial fill put 96 in the alpha byte too; the picture has to be opaque.
            row[x * 4 + 3] = 255;
        }
    }
    return pixels;
}

// --- CaptureDevice ----------------------------------------------------------------------------

std::shared_ptr<CaptureDevice> CaptureDevice::DefaultDeviceWithMediaType(const std::string& mediaType)
{
    if (mediaType != "vide")
        return nullptr;
    std::string name;
    const std::string path = CaptureDetail::FindCaptureDevice(name);
    if (path.empty())
    {
        // The fallback is announced once per process, however often a device is asked for.
        static bool s_Said = false;
        if (!s_Said)
            PrintConsole("Camera capture: no V4L2 capture device; using the test-pattern source.\n");
        s_Said = true;
        return MakeTestPattern({FrameRateRange::Make(1.0, 30.0), FrameRateRange::Make(1.0, 60.0)});
    }
    std::shared_ptr<CaptureDevice> device(new CaptureDevice());
    device->m_Name = name;
    device->m_Path = path;
    device->m_HasFormat = true;
    device->m_ActiveFormat.videoSupportedFrameRateRanges = {FrameRateRange::Make(1.0, 30.0)};
    // Opened just to list the sizes. If this fails the device is still returned, but with no
    // sizes, and a session using it then accepts only the High preset.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
    {
        v4l2_frmsizeenum size{};
        size.pixel_format = V4L2_PIX_FMT_YUYV;
        // The driver ends the list by failing the call; the bound of 64 ends it for a driver that
        // never does.
        for (size.index = 0; size.index < 64 && CaptureDetail::Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0;
             ++size.index)
        {
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE)
                device->m_Sizes.emplace_back(int(size.discrete.width), int(size.discrete.height));
            else
            {
                // Stepwise sizes: every preset within the range.
                for (const CaptureDetail::PresetSize& preset : CaptureDetail::kPresets)
                    if (unsigned(preset.width) >= size.stepwise.min_width &&
                        unsigned(preset.width) <= size.stepwise.max_width &&
                        unsigned(preset.height) >= size.stepwise.min_height &&
                        unsigned(preset.height) <= size.stepwise.max_height)
                        device->m_Sizes.emplace_back(preset.width, preset.height);
                // V4L2 describes a stepwise or continuous range in a single entry, so there is
                // nothing further to enumerate.
                break;
            }
        }
        close(fd);
    }
    return device;
}

// Leaves the path empty, which makes inputs skip the access check and sessions open no stream. An
// empty list of ranges makes a device without an active format.
std::shared_ptr<CaptureDevice> CaptureDevice::MakeTestPattern(const std::vector<FrameRateRange>& activeFormatRanges)
{
    std::shared_ptr<CaptureDevice> device(new CaptureDevice());
    device->m_Name = "Test pattern";
    device->m_HasFormat = !activeFormatRanges.empty();
    device->m_ActiveFormat.videoSupportedFrameRateRanges = activeFormatRanges;
    for (const CaptureDetail::PresetSize& preset : CaptureDetail::kPresets)
        device->m_Sizes.emplace_back(preset.width, preset.height);
    return device;
}

// Overrides come first, then media types other than video, which are never determined here. For
// video, the lack of a device counts as authorized because the generated source needs no
// permission; a real device is judged by read and write access to its node.
int CaptureDevice::AuthorizationStatusForMediaType(const std::string& mediaType)
{
    auto found = CaptureDetail::AuthorizationOverrides().find(mediaType);
    if (found != CaptureDetail::AuthorizationOverrides().end())
        return found->second;
    if (mediaType != "vide")
        return kCaptureAuthorizationNotDetermined;
    std::string name;
    const std::string path = CaptureDetail::FindCaptureDevice(name);
    return path.empty() || access(path.c_str(), R_OK | W_OK) == 0 ? kCaptureAuthorizationAuthorized
                                                                  : kCaptureAuthorizationDenied;
}

void CaptureDevice::SetAuthorizationStatus(const std::string& mediaType, int status)
{
    CaptureDetail::AuthorizationOverrides()[mediaType] = status;
}

void CaptureDevice::ClearAuthorizationStatuses()
{
    CaptureDetail::AuthorizationOverrides().clear();
}

// Locks do not nest: one unlock ends the configuration, however many locks came before it.
bool CaptureDevice::LockForConfiguration()
{
    ++m_UseCount;
    m_Locked = true;
    return true;
}

void CaptureDevice::UnlockForConfiguration()
{
    m_Locked = false;
}

void CaptureDevice::SetActiveVideoMinFrameDuration(const MediaTime& duration)
{
    // Outside a lock the new duration is silently ignored.
    if (m_Locked)
        m_MinFrameDuration = duration;
}

void CaptureDevice::SetActiveVideoMaxFrameDuration(const MediaTime& duration)
{
    if (m_Locked)
        m_MaxFrameDuration = duration;
}

bool CaptureDevice::SupportsSize(int width, int height) const
{
    return std::find(m_Sizes.begin(), m_Sizes.end(), std::make_pair(width, height)) != m_Sizes.end();
}

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::Create(const std::shared_ptr<CaptureDevice>& device,
                                                               std::string* error)
{
    if (device == nullptr)
    {
        if (error != nullptr)
            *error = "no device";
        return nullptr;
    }
    // Counted before the access check, so attempts that fail there count as well.
    ++device->m_UseCount;
    if (!device->m_Path.empty() && access(device->m_Path.c_str(), R_OK | W_OK) != 0)
    {
        if (error != nullptr)
            *error = "cannot open " + device->m_Path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::shared_ptr<CaptureDeviceInput> input(new CaptureDeviceInput());
    input->m_Device = device;
    return input;
}

// --- V4L2 streaming ---------------------------------------------------------------------------

// Frames of a V4L2 device in YUYV through memory-mapped buffers, turned into BGRA.
struct CaptureSession::V4L2Stream
{
    int fd = -1;
    int width = 0, height = 0;
    size_t bytesPerLine = 0;
    // Position i holds the mapping of the driver's buffer i, with the length munmap needs. Next
    // relies on this order when it looks a frame up by index.
    std::vector<std::pair<void*, size_t>> buffers;

    // Also clears up after an Open that stopped halfway: whatever was mapped is unmapped and the
    // descriptor closed. Streaming is stopped first, so the driver no longer fills the buffers
    // when their mappings go.
    ~V4L2Stream()
    {
        if (fd >= 0)
        {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            CaptureDetail::Ioctl(fd, VIDIOC_STREAMOFF, &type);
        }
        for (const auto& buffer : buffers)
            munmap(buffer.first, buffer.second);
        if (fd >= 0)
            close(fd);
    }

    // Agrees a format, maps the driver's buffers, queues them and starts streaming. A failure at
    // any step leaves what was acquired to the destructor, so the object is to be dropped after
    // false and not opened again.
    bool Open(const std::string& path, int wantWidth, int wantHeight)
    {
        fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = unsigned(wantWidth);
        format.fmt.pix.height = unsigned(wantHeight);
        format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        // A driver may succeed and yet answer another format or size. Another pixel format is
        // refused, as the conversion reads only YUYV; another size is taken as it comes.
        if (CaptureDetail::Ioctl(fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV)
            return false;
        // What the driver answers is bounded before anything is made of it.
        width = int(format.fmt.pix.width);
        height = int(format.fmt.pix.height);
        // Rows may be padded, so the driver's stride is used, but never less than YUYV's two bytes
        // a pixel: at width 640 an answer of 0 becomes 1280.
        bytesPerLine = std::max<size_t>(format.fmt.pix.bytesperline, size_t(width) * 2);
        if (width < 2 || height < 1 || width > kCVPixelBufferMaxSide || height > kCVPixelBufferMaxSide ||
            bytesPerLine > size_t(width) * 8)
            return false;
        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        // The driver may grant more or fewer than the four buffers asked for; the loop below goes
        // by the granted count.
        if (CaptureDetail::Ioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count < 1 || request.count > 32)
            return false;
        for (unsigned i = 0; i < request.count; ++i)
        {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            // Next reads height rows of bytesPerLine bytes, so a buffer too short for that is
            // refused here.
            if (CaptureDetail::Ioctl(fd, VIDIOC_QUERYBUF, &buffer) != 0 ||
                buffer.length < bytesPerLine * size_t(height))
                return false;
            void* mapped = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
            if (mapped == MAP_FAILED)
                return false;
            // Recorded before it is queued, so that the destructor unmaps it even when queueing
            // fails.
            buffers.emplace_back(mapped, size_t(buffer.length));
            if (CaptureDetail::Ioctl(fd, VIDIOC_QBUF, &buffer) != 0)
                return false;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        return CaptureDetail::Ioctl(fd, VIDIOC_STREAMON, &type) == 0;
    }

    // The next frame when one is ready.
    bool Next(std::vector<uint8_t>& bgra)
    {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        // The descriptor is non-blocking: with no frame ready the call fails at once and does not
        // hold up the main run loop. The index is checked because it selects the mapping to read.
        if (CaptureDetail::Ioctl(fd, VIDIOC_DQBUF, &buffer) != 0 || buffer.index >= buffers.size())
            return false;
        const uint8_t* yuyv = static_cast<const uint8_t*>(buffers[buffer.index].first);
        // A frame that arrived short is not converted, but its buffer is still handed back below.
        const bool whole = buffer.bytesused >= bytesPerLine * size_t(height);
        if (whole)
        {
            bgra.resize(size_t(width) * size_t(height) * 4);
            for (int y = 0; y < height; ++y)
            {
                const uint8_t* in = yuyv + size_t(y) * bytesPerLine;
                uint8_t* out = bgra.data() + size_t(y) * size_t(width) * 4;
                for (int x = 0; x + 1 < width; x += 2, in += 4)
                {
                    // Four bytes carry two pixels: the lumas at 0 and 2, and between them the U
                    // and V that both pixels share, centred on 128.
                    const int u = in[1] - 128, v = in[3] - 128;
                    for (int k = 0; k < 2; ++k)
                    {
                        // Video-range YUV to RGB in fixed point with 8 fraction bits; adding 128
                        // rounds. Luma 16 gives (0 + 128) >> 8 = 0 and luma 235 gives (298 * 219 +
                        // 128) >> 8 = 255. The bytes are written blue, green, red, alpha.
                        const int c = 298 * (in[k * 2] - 16);
                        uint8_t* pixel = out + (x + k) * 4;
                        pixel[0] = CaptureDetail::Clamp((c + 516 * u + 128) >> 8);
                        pixel[1] = CaptureDetail::Clamp((c - 100 * u - 208 * v + 128) >> 8);
                        pixel[2] = CaptureDetail::Clamp((c + 409 * v + 128) >> 8);
                        pixel[3] = 255;
                    }
                }
            }
        }
        // Goes back only after the conversion, since the driver may overwrite it from here on.
        // Without this the driver would run out of buffers after a few frames.
        CaptureDetail::Ioctl(fd, VIDIOC_QBUF, &buffer);
        return whole;
    }
};

// --- CaptureSession ---------------------------------------------------------------------------

CaptureSession::CaptureSession() : m_Preset(kCaptureSessionPresetHigh) {}

// Sessions must be owned by a shared_ptr, because StartRunning calls shared_from_this.
std::shared_ptr<CaptureSession> CaptureSession::Create()
{
    return std::shared_ptr<CaptureSession>(new CaptureSession());
}

CaptureSession::~CaptureSession()
{
    // The timer's callback holds only a weak pointer, so a session can be destroyed while running;
    // its timer is removed here.
    if (m_Timer != 0)
        RunLoop::Main().InvalidateTimer(m_Timer);
}

bool CaptureSession::CanAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const
{
    return input != nullptr && m_Input == nullptr;
}

void CaptureSession::AddInput(const std::shared_ptr<CaptureDeviceInput>& input)
{
    if (CanAddInput(input))
        m_Input = input;
}

// Does not stop a running session: the timer and an open stream last until StopRunning.
void CaptureSession::RemoveInput(const std::shared_ptr<CaptureDeviceInput>& input)
{
    if (input == m_Input)
        m_Input.reset();
}

void CaptureSession::AddOutput(const std::shared_ptr<CaptureVideoDataOutput>& output)
{
    // A second output is ignored until the first has been removed.
    if (output != nullptr && m_Output == nullptr)
        m_Output = output;
}

void CaptureSession::RemoveOutput(const std::shared_ptr<CaptureVideoDataOutput>& output)
{
    if (output == m_Output)
        m_Output.reset();
}

// Names outside the table are refused. Without an input every preset in it passes, and the choice
// is not checked again when an input is added. High passes whatever sizes the device lists.
bool CaptureSession::CanSetSessionPreset(const std::string& preset) const
{
    for (const CaptureDetail::PresetSize& size : CaptureDetail::kPresets)
        if (preset == size.name)
            return m_Input == nullptr || preset == kCaptureSessionPresetHigh ||
                   m_Input->GetDevice()->SupportsSize(size.width, size.height);
    return false;
}

void CaptureSession::SetSessionPreset(const std::string& preset)
{
    if (CanSetSessionPreset(preset))
        m_Preset = preset;
}

// Writes the size only when the preset is found, so callers put 640x480 in first as the fallback.
bool CaptureSession::PresetSize(int& width, int& height) const
{
    for (const CaptureDetail::PresetSize& size : CaptureDetail::kPresets)
        if (m_Preset == size.name)
        {
            width = size.width;
            height = size.height;
            return true;
        }
    return false;
}

void CaptureSession::StartRunning()
{
    // A non-zero timer id means the session is running, so a second start changes nothing.
    if (m_Timer != 0 || m_Input == nullptr)
        return;
    int width = 640, height = 480;
    PresetSize(width, height);
    const std::shared_ptr<CaptureDevice>& device = m_Input->GetDevice();
    if (!device->m_Path.empty())
    {
        m_Stream.reset(new V4L2Stream());
        if (!m_Stream->Open(device->m_Path, width, height))
        {
            PrintConsole("Camera capture: %s cannot stream: %s\n", device->m_Path.c_str(), std::strerror(errno));
            m_Stream.reset();
            // The timer id is still 0, so a later start tries the device again.
            return;
        }
    }
    // The device's shortest frame duration wins, then the output's, then 30 frames a second: with
    // 1/60 s on the device and 1/15 s on the output, the timer fires every 1/60 s.
    double interval = 1.0 / 30.0;
    if (device->GetActiveVideoMinFrameDuration().IsValid() && device->GetActiveVideoMinFrameDuration().Seconds() > 0.0)
        interval = device->GetActiveVideoMinFrameDuration().Seconds();
    else if (m_Output != nullptr && m_Output->GetMinFrameDuration().IsValid() &&
             m_Output->GetMinFrameDuration().Seconds() > 0.0)
        interval = m_Output->GetMinFrameDuration().Seconds();
    // A strong pointer in the repeating timer would keep the session alive until someone stopped
    // it. The lock in the callback keeps it alive for the length of one delivery.
    std::weak_ptr<CaptureSession> weak = shared_from_this();
    m_Timer = RunLoop::Main().AddTimer(interval, true, [weak] {
        if (std::shared_ptr<CaptureSession> self = weak.lock())
            self->DeliverFrame();
    });
}

// May be called from the delegate during a delivery, and on a session that is not running. The
// frame count is kept, so the generated bar goes on from where it was after a restart.
void CaptureSession::StopRunning()
{
    if (m_Timer != 0)
        RunLoop::Main().InvalidateTimer(m_Timer);
    m_Timer = 0;
    m_Stream.reset();
}

void CaptureSession::DeliverFrame()
{
    // Without a delegate no frame is taken from the stream.
    if (m_Output == nullptr || !m_Output->GetSampleBufferDelegate())
        return;
    int width = 640, height = 480;
    PresetSize(width, height);
    std::vector<uint8_t> bgra;
    if (m_Stream != nullptr)
    {
        // Nothing ready, or a short frame: this turn delivers nothing and the timer tries again.
        if (!m_Stream->Next(bgra))
            return;
        // The driver may have chosen another size than the preset, and the pixels are laid out in
        // the driver's.
        width = m_Stream->width;
        height = m_Stream->height;
    }
    else
        bgra = MakeTestPatternFrame(width, height, m_Frames);
    int status = 0;
    std::shared_ptr<PixelBuffer> image =
        PixelBuffer::CreateWithBytes(width, height, bgra.data(), size_t(width) * 4, status);
    if (image == nullptr)
        return;
    // Stamped with the run loop's clock at delivery, not with the driver's capture time.
    const MediaTime time = MediaTime::MakeWithSeconds(
        std::chrono::duration<double>(RunLoop::Clock::now().time_since_epoch()).count(), 600000);
    // Counts frames that became an image, so the generated bar moves one step per delivered frame.
    ++m_Frames;
    // The delegate may stop the session: it is called with what it needs in hand.
    CaptureVideoDataOutput::SampleBufferDelegate delegate = m_Output->GetSampleBufferDelegate();
    delegate(std::make_shared<SampleBuffer>(image, time));
}
