#include "Runtime/Objects/Managers/PlayerSettings.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Objects/Managers/CursorState.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>

namespace PlayerSettingsDetail
{
GraphicsDeviceQuery s_GraphicsDeviceQuery = nullptr;

// The colour space the loaded settings ask for; rendering code reads it through
// GetActiveColorSpace.
bool ReadColorSpace(SInt32* activeColorSpace)
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    if (settings == nullptr)
        return false;
    *activeColorSpace = settings->GetActiveColorSpace();
    return true;
}

void InitializePlayerSettingsClass()
{
    SetPlayerSettingsColorSpaceReader(&ReadColorSpace);
}

void CleanupPlayerSettingsClass()
{
    SetPlayerSettingsColorSpaceReader(nullptr);
}
} // namespace PlayerSettingsDetail

ORVEX_IMPLEMENT_CLASS(PlayerSettings, PlayerSettings, &PlayerSettingsDetail::InitializePlayerSettingsClass,
                      &PlayerSettings::ApplyDefaultCursor, &PlayerSettingsDetail::CleanupPlayerSettingsClass)

void SetGraphicsDeviceQuery(GraphicsDeviceQuery query)
{
    PlayerSettingsDetail::s_GraphicsDeviceQuery = query;
}

PlayerSettings::PlayerSettings(MemoryLabel label) : GlobalGameManager(label), m_PreloadedAssets(label)
{
    InitializeDefaults();
}

void PlayerSettings::InitializeDefaults()
{
    m_AndroidProfiler = false;
    m_DefaultScreenOrientation = kAutoRotation;
    m_TargetDevice = 2;
    m_UseOnDemandResources = false;
    m_AccelerometerFrequency = 60;
    m_CompanyName.clear();
    m_ProductName.clear();
    m_DefaultCursor = TextureReference();
    m_CursorHotspot = Vector2f();
    m_ShowSplashScreen = true;
    m_VirtualRealitySplashScreen = TextureReference();
    m_DefaultScreenWidth = 1024;
    m_DefaultScreenHeight = 768;
    m_DefaultScreenWidthWeb = 960;
    m_DefaultScreenHeightWeb = 600;
    m_RenderingPath = 1;
    m_MobileRenderingPath = 1;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    m_Stereoscopic3D = false;
    m_IOSShowActivityIndicatorOnLoading = -1;
    m_AndroidShowActivityIndicatorOnLoading = -1;
    m_IOSAppInBackgroundBehavior = 0;
    m_DisplayResolutionDialog = 1;
    m_IOSAllowHTTPDownload = true;
    m_AllowedAutorotateToPortrait = true;
    m_AllowedAutorotateToPortraitUpsideDown = true;
    m_AllowedAutorotateToLandscapeRight = true;
    m_AllowedAutorotateToLandscapeLeft = true;
    m_UseOSAutorotation = true;
    m_Use32BitDisplayBuffer = true;
    m_DisableDepthAndStencilBuffers = false;
    m_DefaultIsFullScreen = true;
    m_DefaultIsNativeResolution = true;
    m_RunInBackground = false;
    m_CaptureSingleScreen = false;
    m_OverrideIPodMusic = false;
    m_PrepareIOSForRecording = false;
    m_SubmitAnalytics = true;
    m_UsePlayerLog = true;
    m_BakeCollisionMeshes = false;
    m_ForceSingleInstance = false;
    m_ResizableWindow = false;
    m_UseMacAppStoreValidation = false;
    m_GpuSkinning = false;
    m_XboxPIXTextureCapture = false;
    m_XboxEnableAvatar = false;
    m_XboxEnableKinect = false;
    m_XboxEnableKinectAutoTracking = false;
    m_XboxEnableFitness = false;
    m_VisibleInBackground = false;
    m_AllowFullscreenSwitch = true;
    m_MacFullscreenMode = 2;
    m_D3D9FullscreenMode = 1;
    m_D3D11FullscreenMode = 1;
    m_XboxSpeechDB = 0;
    // These six have no stated default; they start false rather than undefined.
    m_XboxEnableHeadOrientation = false;
    m_XboxEnableGuest = false;
    m_XboxEnablePIXSampling = false;
    m_N3DSDisableStereoscopicView = false;
    m_N3DSEnableSharedListOpt = true;
    m_N3DSEnableVSync = false;
    m_UIUse16BitDepthBuffer = false;
    m_IgnoreAlphaClear = false;
    m_XboxOneResolution = 0;
    m_PS3SplashScreen = TextureReference();
    m_VideoMemoryForVertexBuffers = 0;
    m_PSP2PowerMode = 0;
    m_PSP2AcquireBGM = true;
    m_WiiUTVResolution = 0;
    m_WiiUGamePadMSAA = 1;
    m_WiiUSupportsNunchuk = false;
    m_WiiUSupportsClassicController = false;
    m_WiiUSupportsBalanceBoard = false;
    m_WiiUSupportsMotionPlus = false;
    m_WiiUSupportsProController = false;
    m_WiiUAllowScreenCapture = true;
    m_WiiUControllerCount = 0;
    m_SupportedAspectRatios = AspectRatios();
    m_BundleIdentifier = "com.Company.ProductName";
    m_BundleVersion = "1.0";
    m_PreloadedAssets.clear();
    m_MetroEnableIndependentInputSource = false;
    m_MetroEnableLowLatencyPresentationAPI = false;
    m_XboxOneDisableKinectGpuReservation = false;
    m_VirtualRealitySupported = false;
    m_CloudProjectId.clear();
    m_ProjectName.clear();
    m_OrganizationId.clear();
    m_CloudEnabled = false;
}

void PlayerSettings::CheckConsistency()
{
    m_RenderingPath = std::clamp(m_RenderingPath, 0, 3);
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
}

void PlayerSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    const GraphicsDeviceQuery deviceExists = PlayerSettingsDetail::s_GraphicsDeviceQuery;
    if ((mode == 1 || mode == 2) && deviceExists != nullptr && deviceExists())
        InstallDefaultCursor();
}

void PlayerSettings::InstallDefaultCursor() const
{
    InstallCursor(m_DefaultCursor.instanceID, m_CursorHotspot);
}

void PlayerSettings::ApplyDefaultCursor()
{
    if (const PlayerSettings* settings = GetPlayerSettingsIfExists())
        settings->InstallDefaultCursor();
}

bool PlayerSettings::IsOrientationAllowed(int orientation) const
{
    switch (orientation)
    {
        case kPortrait: return m_AllowedAutorotateToPortrait;
        case kPortraitUpsideDown: return m_AllowedAutorotateToPortraitUpsideDown;
        case kLandscapeRight: return m_AllowedAutorotateToLandscapeRight;
        case kLandscapeLeft: return m_AllowedAutorotateToLandscapeLeft;
        default: ErrorString("orientation out of range"); return false;
    }
}

int PlayerSettings::GetDesiredColorSpace() const
{
    return GraphicsCapabilitiesAllowColorSpace() ? m_ActiveColorSpace : int(kGammaColorSpace);
}

template<typename TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(m_TargetDevice, "targetDevice");
    transfer.Transfer(m_UseOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(m_AccelerometerFrequency, "accelerometerFrequency");
    transfer.Transfer(m_CompanyName, "companyName");
    transfer.Transfer(m_ProductName, "productName");
    transfer.Transfer(m_DefaultCursor, "defaultCursor");
    transfer.Transfer(m_CursorHotspot, "cursorHotspot");
    transfer.Transfer(m_ShowSplashScreen, "m_ShowOrvexSplashScreen");
    transfer.Align();
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
    transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(m_DefaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(m_DefaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.Align();
    transfer.Transfer(m_IOSShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(m_IOSAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(m_IOSAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(m_AllowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(m_AllowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(m_AllowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(m_AllowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation");
    transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(m_DisableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(m_DefaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    transfer.Transfer(m_OverrideIPodMusic, "Override IPod Music");
    transfer.Transfer(m_PrepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(m_SubmitAnalytics, "submitAnalytics");
    transfer.Transfer(m_UsePlayerLog, "usePlayerLog");
    transfer.Transfer(m_BakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(m_ForceSingleInstance, "forceSingleInstance");
    transfer.Transfer(m_ResizableWindow, "resizableWindow");
    transfer.Transfer(m_UseMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Transfer(m_GpuSkinning, "gpuSkinning");
    transfer.Transfer(m_XboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(m_XboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(m_XboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(m_XboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(m_VisibleInBackground, "visibleInBackground");
    transfer.Transfer(m_AllowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(m_MacFullscreenMode, "macFullscreenMode");
    transfer.Transfer(m_D3D9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(m_D3D11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(m_XboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(m_XboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(m_XboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(m_XboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(m_N3DSDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(m_N3DSEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(m_N3DSEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(m_UIUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(m_IgnoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(m_XboxOneResolution, "xboxOneResolution");
    transfer.Transfer(m_PS3SplashScreen, "ps3SplashScreen");
    transfer.Transfer(m_VideoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(m_PSP2PowerMode, "psp2PowerMode");
    transfer.Transfer(m_PSP2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(m_WiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(m_WiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(m_WiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(m_WiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(m_WiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(m_WiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(m_WiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(m_WiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(m_WiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(m_BundleIdentifier, "bundleIdentifier");
    transfer.Transfer(m_BundleVersion, "bundleVersion");
    transfer.Transfer(m_PreloadedAssets, "preloadedAssets");
    transfer.Transfer(m_MetroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(m_MetroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Transfer(m_XboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(m_VirtualRealitySupported, "virtualRealitySupported");
    transfer.Align();
    // One more step of alignment that adds nothing: the position is aligned already.
    transfer.Align();
    transfer.Transfer(m_CloudProjectId, "cloudProjectId");
    transfer.Transfer(m_ProjectName, "projectName");
    transfer.Transfer(m_OrganizationId, "organizationId");
    transfer.Transfer(m_CloudEnabled, "cloudEnabled");
}

ORVEX_IMPLEMENT_SERIALIZE(PlayerSettings)

PlayerSettings& GetPlayerSettings()
{
    return *static_cast<PlayerSettings*>(GetManagerFromTable(PlayerSettings::kManagerTableSlot));
}

PlayerSettings* GetPlayerSettingsIfExists()
{
    return static_cast<PlayerSettings*>(PeekManagerTable(PlayerSettings::kManagerTableSlot));
}
