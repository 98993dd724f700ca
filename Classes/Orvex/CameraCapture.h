#pragma once
// CameraCaptureController: frames of a device camera for the engine's camera texture. It builds a
// capture session for a requested width and frame rate, picking the closest session preset and
// the closest supported frame-rate range; each 32-bit BGRA frame arrives on the main queue, becomes
// a GPU texture through the video sampler and is handed to the engine's camera-texture record,
// registered under the record's texture ID as a 2D native texture.
//
//   CameraTextureRecord record{textureID};
//   CameraCaptureController capture;
//   if (capture.InitCapture(CaptureDevice::DefaultDeviceWithMediaType("vide"), 640, 480, 30.0F, &record))
//       capture.Start();

#include "Classes/CVTextureCache.h"
#include "Platform/AVFoundation/Capture.h"

#include <cstdint>
#include <memory>
#include <string>

class SampleBuffer;

// The engine's camera-texture record: the texture the frames go to, and the latest frame's.
struct CameraTextureRecord
{
    int32_t textureID = 0;
    intptr_t nativeTexture = 0;
    bool updated = false;
};

// The capture authorisation of a kind (1 video, 2 audio): 0 not determined, 1 authorised, 2
// denied or restricted; 2 for any other kind.
int GetCaptureAuthorization(int kind);

class CameraCaptureController
{
public:
    CameraCaptureController() = default;
    ~CameraCaptureController();
    CameraCaptureController(const CameraCaptureController&) = delete;
    CameraCaptureController& operator=(const CameraCaptureController&) = delete;

    // True when the capture session was built; a denied authorisation answers false without
    // touching the device.
    bool InitCapture(const std::shared_ptr<CaptureDevice>& device, int width, int height, float fps,
                     CameraTextureRecord* userData);
    void Start();
    void Pause();
    void Stop();

    // The preset whose width is closest to the width (the earlier on a tie) among those the
    // session can use; without one, the assertion "Cannot pick capture preset" and the high preset.
    std::string PickPresetFromWidth(int width, int height);
    // The range whose attainable rate is closest to the rate (the earlier on a tie); null without an
    // active format; the assertion "Cannot pick frame rate range" and the first range when the
    // format has none.
    const FrameRateRange* PickFrameRateRange(float fps);

    void CaptureOutput(const std::shared_ptr<SampleBuffer>& sample);

    const std::shared_ptr<CaptureDevice>& captureDevice() const { return m_CaptureDevice; }
    const std::shared_ptr<CaptureSession>& captureSession() const { return m_CaptureSession; }
    const std::shared_ptr<CaptureDeviceInput>& captureInput() const { return m_CaptureInput; }
    const std::shared_ptr<CaptureVideoDataOutput>& captureOutput() const { return m_CaptureOutput; }
    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }

private:
    std::shared_ptr<CaptureDevice> m_CaptureDevice;
    std::shared_ptr<CaptureSession> m_CaptureSession;
    std::shared_ptr<CaptureDeviceInput> m_CaptureInput;
    std::shared_ptr<CaptureVideoDataOutput> m_CaptureOutput;
    CMVideoSampling m_CMVideoSampling;
    CameraTextureRecord* m_UserData = nullptr;
    float m_Width = 0.0F;
    float m_Height = 0.0F;
    // Frames delivered after the controller went are dropped.
    std::shared_ptr<CameraCaptureController*> m_Alive;
};
