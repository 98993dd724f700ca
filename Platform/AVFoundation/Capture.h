#pragma once
// Camera capture: capture devices with their formats and frame-rate ranges, a device input, a video
// data output whose delegate receives 32-bit BGRA sample buffers on the main queue, and the session
// that joins them at a preset size. Behind a device stands V4L2 when a "/dev/video*" capture device
// exists, else a test-pattern source (a white bar moving over grey by kTestPatternBarStep pixels a
// frame), which the log names once.
//
//   std::shared_ptr<CaptureDevice> camera = CaptureDevice::DefaultDeviceWithMediaType("vide");
//   std::shared_ptr<CaptureSession> session = CaptureSession::Create();
//   session->AddInput(CaptureDeviceInput::Create(camera));
//   session->AddOutput(output);      // output->SetSampleBufferDelegate(...)
//   session->SetSessionPreset(kCaptureSessionPreset640x480);
//   session->StartRunning();

#include "Platform/AVFoundation/MediaTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SampleBuffer;

extern const char* const kCaptureSessionPreset352x288;
extern const char* const kCaptureSessionPreset640x480;
extern const char* const kCaptureSessionPreset1280x720;
extern const char* const kCaptureSessionPreset1920x1080;
extern const char* const kCaptureSessionPresetHigh;

// How far the test pattern's bar moves each frame.
constexpr int kTestPatternBarStep = 8;
constexpr int kTestPatternBarWidth = 16;

enum CaptureAuthorizationStatus
{
    kCaptureAuthorizationNotDetermined = 0,
    kCaptureAuthorizationRestricted = 1,
    kCaptureAuthorizationDenied = 2,
    kCaptureAuthorizationAuthorized = 3,
};

struct FrameRateRange
{
    double minFrameRate = 0.0;
    double maxFrameRate = 0.0;
    MediaTime minFrameDuration; // 1 / maxFrameRate
    MediaTime maxFrameDuration; // 1 / minFrameRate

    static FrameRateRange Make(double minRate, double maxRate);
};

struct CaptureDeviceFormat
{
    std::vector<FrameRateRange> videoSupportedFrameRateRanges;
};

class CaptureDevice
{
public:
    // The first camera ("vide"): V4L2's first capture device, else the test-pattern source. Null
    // for other media types.
    static std::shared_ptr<CaptureDevice> DefaultDeviceWithMediaType(const std::string& mediaType);
    // A test-pattern camera whose active format has these ranges (none: no active format).
    static std::shared_ptr<CaptureDevice> MakeTestPattern(const std::vector<FrameRateRange>& activeFormatRanges);

    // "vide" or "soun". A process-wide answer may be set (tests, settings); without one, video is
    // authorised when the capture device can be opened (the test pattern always can), audio is not
    // determined.
    static int AuthorizationStatusForMediaType(const std::string& mediaType);
    static void SetAuthorizationStatus(const std::string& mediaType, int status);
    static void ClearAuthorizationStatuses();

    const std::string& GetName() const { return m_Name; }
    bool IsTestPattern() const { return m_Path.empty(); }
    // Null when the device has no active format.
    const CaptureDeviceFormat* GetActiveFormat() const { return m_HasFormat ? &m_ActiveFormat : nullptr; }

    bool LockForConfiguration();
    void UnlockForConfiguration();
    bool IsLockedForConfiguration() const { return m_Locked; }
    // Whether the device takes active frame durations (both answer the same here).
    bool RespondsToActiveVideoMinFrameDuration() const { return true; }
    bool RespondsToActiveVideoMaxFrameDuration() const { return true; }
    void SetActiveVideoMinFrameDuration(const MediaTime& duration);
    void SetActiveVideoMaxFrameDuration(const MediaTime& duration);
    const MediaTime& GetActiveVideoMinFrameDuration() const { return m_MinFrameDuration; }
    const MediaTime& GetActiveVideoMaxFrameDuration() const { return m_MaxFrameDuration; }

    // How often anything used the device (inputs made, configuration locked): a refused start
    // leaves it at 0.
    int GetUseCount() const { return m_UseCount; }

    // The sizes the device can deliver (the test pattern: every preset's).
    bool SupportsSize(int width, int height) const;

private:
    friend class CaptureDeviceInput;
    friend class CaptureSession;
    CaptureDevice() = default;

    std::string m_Name;
    std::string m_Path; // the V4L2 device, empty for the test pattern
    CaptureDeviceFormat m_ActiveFormat;
    bool m_HasFormat = false;
    bool m_Locked = false;
    MediaTime m_MinFrameDuration;
    MediaTime m_MaxFrameDuration;
    int m_UseCount = 0;
    std::vector<std::pair<int, int>> m_Sizes;
};

class CaptureDeviceInput
{
public:
    // Null when the device cannot be opened.
    static std::shared_ptr<CaptureDeviceInput> Create(const std::shared_ptr<CaptureDevice>& device,
                                                      std::string* error = nullptr);
    const std::shared_ptr<CaptureDevice>& GetDevice() const { return m_Device; }

private:
    CaptureDeviceInput() = default;
    std::shared_ptr<CaptureDevice> m_Device;
};

class CaptureVideoDataOutput
{
public:
    typedef std::function<void(const std::shared_ptr<SampleBuffer>&)> SampleBufferDelegate;
    static std::shared_ptr<CaptureVideoDataOutput> Create() { return std::make_shared<CaptureVideoDataOutput>(); }

    bool AlwaysDiscardsLateVideoFrames() const { return m_DiscardLate; }
    void SetAlwaysDiscardsLateVideoFrames(bool discard) { m_DiscardLate = discard; }
    const MediaTime& GetMinFrameDuration() const { return m_MinFrameDuration; }
    void SetMinFrameDuration(const MediaTime& duration) { m_MinFrameDuration = duration; }
    // Video settings of one entry: the pixel format ('BGRA' is the one made).
    uint32_t GetPixelFormat() const { return m_PixelFormat; }
    void SetPixelFormat(uint32_t format) { m_PixelFormat = format; }
    // The delegate receives each frame on the main queue (the main run loop).
    void SetSampleBufferDelegate(SampleBufferDelegate delegate) { m_Delegate = std::move(delegate); }
    const SampleBufferDelegate& GetSampleBufferDelegate() const { return m_Delegate; }

private:
    bool m_DiscardLate = true;
    MediaTime m_MinFrameDuration;
    uint32_t m_PixelFormat = 0;
    SampleBufferDelegate m_Delegate;
};

class CaptureSession : public std::enable_shared_from_this<CaptureSession>
{
public:
    static std::shared_ptr<CaptureSession> Create();
    ~CaptureSession();

    bool CanAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
    void AddInput(const std::shared_ptr<CaptureDeviceInput>& input);
    void RemoveInput(const std::shared_ptr<CaptureDeviceInput>& input);
    void AddOutput(const std::shared_ptr<CaptureVideoDataOutput>& output);
    void RemoveOutput(const std::shared_ptr<CaptureVideoDataOutput>& output);
    // A preset the input's device can deliver (every one without an input).
    bool CanSetSessionPreset(const std::string& preset) const;
    void SetSessionPreset(const std::string& preset);
    const std::string& GetSessionPreset() const { return m_Preset; }

    // Frames flow to the output's delegate at the device's frame rate while running.
    void StartRunning();
    void StopRunning();
    bool IsRunning() const { return m_Timer != 0; }
    // The frames delivered since the session was made.
    int64_t GetFramesDelivered() const { return m_Frames; }

private:
    struct V4L2Stream;
    CaptureSession();
    void DeliverFrame();
    bool PresetSize(int& width, int& height) const;

    std::shared_ptr<CaptureDeviceInput> m_Input;
    std::shared_ptr<CaptureVideoDataOutput> m_Output;
    std::string m_Preset;
    int m_Timer = 0;
    int64_t m_Frames = 0;
    std::unique_ptr<V4L2Stream> m_Stream;
};

// The test pattern's frame number n: grey with a white bar of kTestPatternBarWidth pixels whose
// left edge is at (n * kTestPatternBarStep) modulo the width. Rows from the top, BGRA.
std::vector<uint8_t> MakeTestPatternFrame(int width, int height, int64_t n);
