/*
 * Checks the camera authorisation, wires a device input and a video output into a session, and
 * turns each delivered sample into a texture for the caller's record. InitCapture must succeed
 * before Start has any effect. Samples then come back through a delegate into CaptureOutput. Pause
 * halts the session but keeps it for another Start, while Stop takes everything apart, so
 * InitCapture has to run again after it.
 */
#include "Classes/Orvex/CameraCapture.h"

#include "Classes/OrvexAppController.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace CameraCaptureDetail
{
struct Preset
{
    const char* name;
    int width;
};
// In rising order of width, which decides ties: 960 is 320 away from both 640 and 1280, and the
// earlier entry, 640, wins.
const Preset kPresets[] = {
    {kCaptureSessionPreset352x288, 352},
    {kCaptureSessionPreset640x480, 640},
    {kCaptureSessionPreset1280x720, 1280},
    {kCaptureSessionPreset1920x1080, 1920},
};

void Assertion(const char* description, int line)
{
    ReportShellAssertion(
        (std::string(description) + " (Classes/Orvex/CameraCapture.cpp:" + std::to_string(line) + ")").c_str());
}
} // namespace CameraCaptureDetail

int GetCaptureAuthorization(int kind)
{
    if (kind != 1 && kind != 2)
        return 2;
    switch (CaptureDevice::AuthorizationStatusForMediaType(kind == 1 ? "vide" : "soun"))
    {
        case kCaptureAuthorizationNotDetermined: return 0;
        case kCaptureAuthorizationAuthorized: return 1;
        default: return 2;
    }
}

CameraCaptureController::~CameraCaptureController()
{
    Stop();
}

bool CameraCaptureController::InitCapture(const std::shared_ptr<CaptureDevice>& device, int width, int height,
                                          float fps, CameraTextureRecord* userData)
{
    // Only a refusal ends the setup here. An undetermined status (0) passes, so a session can be
    // built before the user has answered.
    if (GetCaptureAuthorization(1) == 2)
        return false;
    m_CaptureDevice = device;
    m_CaptureInput = CaptureDeviceInput::Create(device);
    m_CaptureOutput = CaptureVideoDataOutput::Create();
    if (m_CaptureOutput == nullptr || m_CaptureInput == nullptr)
        return false;
    m_CaptureOutput->SetAlwaysDiscardsLateVideoFrames(true);

    // AVFoundation wants the device locked while its frame durations change. If the lock is not
    // granted, the rate stays as it is and the setup goes on.
    if (device->LockForConfiguration())
    {
        // A range sets both of its ends on the device: 1 to 60 fps gives durations from 1/60 s to
        // 1 s. Without a range the output takes the rate itself, cut to a whole number, so 24.9
        // becomes 1/24 s.
        if (const FrameRateRange* range = PickFrameRateRange(fps))
        {
            if (device->RespondsToActiveVideoMinFrameDuration())
                device->SetActiveVideoMinFrameDuration(range->minFrameDuration);
            if (device->RespondsToActiveVideoMaxFrameDuration())
                device->SetActiveVideoMaxFrameDuration(range->maxFrameDuration);
        }
        else
            m_CaptureOutput->SetMinFrameDuration(MediaTime::Make(1, int32_t(fps)));
        device->UnlockForConfiguration();
    }

    // The delegate holds only a weak pointer to this cell, so it does not keep the controller
    // alive, and it goes quiet once Stop resets the cell.
    m_Alive = std::make_shared<CameraCaptureController*>(this);
    std::weak_ptr<CameraCaptureController*> alive = m_Alive;
    m_CaptureOutput->SetSampleBufferDelegate([alive](const std::shared_ptr<SampleBuffer>& sample) {
        if (std::shared_ptr<CameraCaptureController*> controller = alive.lock())
            (*controller)->CaptureOutput(sample);
    });
    m_CaptureOutput->SetPixelFormat(kCVPixelFormatType_32BGRA);

    m_CaptureSession = CaptureSession::Create();
    m_CaptureSession->AddInput(m_CaptureInput);
    m_CaptureSession->AddOutput(m_CaptureOutput);
    // Chosen last, because PickPresetFromWidth asks the session what it can use, and that depends
    // on the input already added.
    m_CaptureSession->SetSessionPreset(PickPresetFromWidth(width, height));

    InitVideoSampling(&m_CMVideoSampling);
    m_UserData = userData;
    // The size is unknown until CaptureOutput sees the first frame.
    m_Width = m_Height = 0.0F;
    return true;
}

void CameraCaptureController::Start()
{
    if (m_CaptureSession != nullptr)
        m_CaptureSession->StartRunning();
}

void CameraCaptureController::Pause()
{
    if (m_CaptureSession != nullptr)
        m_CaptureSession->StopRunning();
}

void CameraCaptureController::Stop()
{
    if (m_CaptureSession != nullptr)
    {
        m_CaptureSession->StopRunning();
        m_CaptureSession->RemoveInput(m_CaptureInput);
        m_CaptureSession->RemoveOutput(m_CaptureOutput);
    }
    m_CaptureDevice.reset();
    m_CaptureInput.reset();
    m_CaptureOutput.reset();
    m_CaptureSession.reset();
    m_Alive.reset();
    ReleaseVideoSampling(&m_CMVideoSampling);
}

std::string CameraCaptureController::PickPresetFromWidth(int width, int)
{
    // Far below the listed widths, so the first usable preset beats it: for 640 the start distance
    // is 10640.
    int best = -10000;
    const char* picked = nullptr;
    for (const CameraCaptureDetail::Preset& preset : CameraCaptureDetail::kPresets)
    {
        if (std::abs(width - preset.width) < std::abs(width - best) &&
            (m_CaptureSession == nullptr || m_CaptureSession->CanSetSessionPreset(preset.name)))
        {
            best = preset.width;
            picked = preset.name;
        }
    }
    if (picked == nullptr)
    {
        CameraCaptureDetail::Assertion("Cannot pick capture preset", 128);
        return kCaptureSessionPresetHigh;
    }
    return picked;
}

const FrameRateRange* CameraCaptureController::PickFrameRateRange(float fps)
{
    const CaptureDeviceFormat* format = m_CaptureDevice != nullptr ? m_CaptureDevice->GetActiveFormat() : nullptr;
    if (format == nullptr)
        return nullptr;
    const std::vector<FrameRateRange>& ranges = format->videoSupportedFrameRateRanges;
    if (ranges.empty())
    {
        CameraCaptureDetail::Assertion("Cannot pick frame rate range", 159);
        return nullptr;
    }
    const FrameRateRange* best = nullptr;
    double bestDistance = 0.0;
    for (const FrameRateRange& range : ranges)
    {
        const double rate = double(fps);
        // The rate is clamped into the range: 0.5 against 1 to 30 gives 1, a distance of 0.5,
        // while 15 lies inside and gives 0.
        const double attainable =
            rate > range.maxFrameRate ? range.maxFrameRate : (rate > range.minFrameRate ? rate : range.minFrameRate);
        const double distance = std::fabs(attainable - rate);
        if (best == nullptr || distance < bestDistance)
        {
            best = &range;
            bestDistance = distance;
        }
    }
    // Points into the active format's own list, so it is good only as long as that list is.
    return best;
}

void CameraCaptureController::CaptureOutput(const std::shared_ptr<SampleBuffer>& sample)
{
    int width = 0, height = 0;
    const intptr_t texture = SampleVideoFrame(&m_CMVideoSampling, sample, &width, &height);
    m_Width = float(width);
    m_Height = float(height);
    // The size above is kept even when there is no record to fill.
    if (m_UserData == nullptr)
        return;
    m_UserData->nativeTexture = texture;
    m_UserData->updated = true;
    // A zero texture still marks the record as updated, but is not registered with the device.
    if (IsGfxDeviceCreated() && texture != 0)
        GetGfxDevice()->RegisterNativeTexture(m_UserData->textureID, texture, kTexDim2D);
}
