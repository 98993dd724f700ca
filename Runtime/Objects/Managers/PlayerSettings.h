#pragma once
// PlayerSettings: the project-wide player options the build writes: names and bundle
// identity, default screen size and orientation with the allowed autorotations, rendering path
// and colour space, the default cursor, splash options, the assets kept loaded with the settings,
// and a long tail of options for other platforms that this player reads and writes back in place
// but does not act on. The stored record is read field by field in its fixed order; data written
// under former field names is read into the current ones.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"

// The aspect ratios the player supports, stored as five flags.
struct AspectRatios
{
    bool fourToThree = true;
    bool fiveToFour = true;
    bool sixteenToTen = true;
    bool sixteenToNine = true;
    bool others = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fourToThree, "4:3");
        transfer.Transfer(fiveToFour, "5:4");
        transfer.Transfer(sixteenToTen, "16:10");
        transfer.Transfer(sixteenToNine, "16:9");
        transfer.Transfer(others, "Others");
        transfer.Align();
    }
};

// A stored reference to a 2D texture, kept as its instance ID: the texture classes live above the
// settings.
struct TextureReference
{
    SInt32 instanceID = 0;

    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceID(instanceID, transfer);
    }
};

class PlayerSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(PlayerSettings))
    };

    // The orientations of the autorotation flags.
    enum Orientation
    {
        kPortrait = 0,
        kPortraitUpsideDown = 1,
        kLandscapeRight = 2,
        kLandscapeLeft = 3,
        kAutoRotation = 4,
    };

    // Every field at its default.
    explicit PlayerSettings(MemoryLabel label);

    void InitializeDefaults() override;
    // The rendering path is kept within 0-3, the colour space within 0-1.
    void CheckConsistency() override;
    // Load modes 1 and 2 install the default cursor while a graphics device exists.
    void PostLoad(int mode) override;

    // Installs the default cursor (the class's graphics start-up, when the settings are loaded).
    static void ApplyDefaultCursor();

    // Whether the orientation (0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape
    // left) may autorotate; any other value logs "orientation out of range" and answers false.
    bool IsOrientationAllowed(int orientation) const;
    // The stored colour space when the graphics capabilities allow it, else gamma (0).
    int GetDesiredColorSpace() const;
    int GetActiveColorSpace() const { return m_ActiveColorSpace; }
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    int GetRenderingPath() const { return m_RenderingPath; }
    bool GetSubmitAnalytics() const { return m_SubmitAnalytics; }
    // Skinned meshes may be skinned on the device when it can.
    bool GetGpuSkinning() const { return m_GpuSkinning; }
    void SetGpuSkinning(bool enabled) { m_GpuSkinning = enabled; }
    int GetDefaultScreenOrientation() const { return m_DefaultScreenOrientation; }
    int GetAccelerometerFrequency() const { return m_AccelerometerFrequency; }
    int GetIOSAppInBackgroundBehavior() const { return m_IOSAppInBackgroundBehavior; }
    bool GetUseOSAutorotation() const { return m_UseOSAutorotation; }
    bool GetDisableDepthAndStencilBuffers() const { return m_DisableDepthAndStencilBuffers; }
    const CoreString& GetCompanyName() const { return m_CompanyName; }
    const CoreString& GetProductName() const { return m_ProductName; }
    const CoreString& GetBundleIdentifier() const { return m_BundleIdentifier; }
    const CoreString& GetBundleVersion() const { return m_BundleVersion; }
    const CoreString& GetCloudProjectId() const { return m_CloudProjectId; }
    int GetDefaultScreenWidth() const { return m_DefaultScreenWidth; }
    int GetDefaultScreenHeight() const { return m_DefaultScreenHeight; }
    SInt32 GetDefaultCursor() const { return m_DefaultCursor.instanceID; }
    const Vector2f& GetCursorHotspot() const { return m_CursorHotspot; }
    const AspectRatios& GetSupportedAspectRatios() const { return m_SupportedAspectRatios; }
    const dynamic_array<PPtr<Object>>& GetPreloadedAssets() const { return m_PreloadedAssets; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void InstallDefaultCursor() const;

    bool m_AndroidProfiler;
    int m_DefaultScreenOrientation;
    int m_TargetDevice;
    bool m_UseOnDemandResources;
    int m_AccelerometerFrequency;
    CoreString m_CompanyName;
    CoreString m_ProductName;
    TextureReference m_DefaultCursor;
    Vector2f m_CursorHotspot;
    bool m_ShowSplashScreen;
    TextureReference m_VirtualRealitySplashScreen;
    int m_DefaultScreenWidth;
    int m_DefaultScreenHeight;
    int m_DefaultScreenWidthWeb;
    int m_DefaultScreenHeightWeb;
    int m_RenderingPath;
    int m_MobileRenderingPath;
    int m_ActiveColorSpace;
    bool m_MTRendering;
    bool m_MobileMTRendering;
    bool m_Stereoscopic3D;
    int m_IOSShowActivityIndicatorOnLoading;
    int m_AndroidShowActivityIndicatorOnLoading;
    int m_IOSAppInBackgroundBehavior;
    int m_DisplayResolutionDialog;
    bool m_IOSAllowHTTPDownload;
    bool m_AllowedAutorotateToPortrait;
    bool m_AllowedAutorotateToPortraitUpsideDown;
    bool m_AllowedAutorotateToLandscapeRight;
    bool m_AllowedAutorotateToLandscapeLeft;
    bool m_UseOSAutorotation;
    bool m_Use32BitDisplayBuffer;
    bool m_DisableDepthAndStencilBuffers;
    bool m_DefaultIsFullScreen;
    bool m_DefaultIsNativeResolution;
    bool m_RunInBackground;
    bool m_CaptureSingleScreen;
    bool m_OverrideIPodMusic;
    bool m_PrepareIOSForRecording;
    bool m_SubmitAnalytics;
    bool m_UsePlayerLog;
    bool m_BakeCollisionMeshes;
    bool m_ForceSingleInstance;
    bool m_ResizableWindow;
    bool m_UseMacAppStoreValidation;
    bool m_GpuSkinning;
    bool m_XboxPIXTextureCapture;
    bool m_XboxEnableAvatar;
    bool m_XboxEnableKinect;
    bool m_XboxEnableKinectAutoTracking;
    bool m_XboxEnableFitness;
    bool m_VisibleInBackground;
    bool m_AllowFullscreenSwitch;
    int m_MacFullscreenMode;
    int m_D3D9FullscreenMode;
    int m_D3D11FullscreenMode;
    UInt32 m_XboxSpeechDB;
    bool m_XboxEnableHeadOrientation;
    bool m_XboxEnableGuest;
    bool m_XboxEnablePIXSampling;
    bool m_N3DSDisableStereoscopicView;
    bool m_N3DSEnableSharedListOpt;
    bool m_N3DSEnableVSync;
    bool m_UIUse16BitDepthBuffer;
    bool m_IgnoreAlphaClear;
    int m_XboxOneResolution;
    TextureReference m_PS3SplashScreen;
    int m_VideoMemoryForVertexBuffers;
    int m_PSP2PowerMode;
    bool m_PSP2AcquireBGM;
    int m_WiiUTVResolution;
    int m_WiiUGamePadMSAA;
    bool m_WiiUSupportsNunchuk;
    bool m_WiiUSupportsClassicController;
    bool m_WiiUSupportsBalanceBoard;
    bool m_WiiUSupportsMotionPlus;
    bool m_WiiUSupportsProController;
    bool m_WiiUAllowScreenCapture;
    int m_WiiUControllerCount;
    AspectRatios m_SupportedAspectRatios;
    CoreString m_BundleIdentifier;
    CoreString m_BundleVersion;
    dynamic_array<PPtr<Object>> m_PreloadedAssets;
    bool m_MetroEnableIndependentInputSource;
    bool m_MetroEnableLowLatencyPresentationAPI;
    bool m_XboxOneDisableKinectGpuReservation;
    bool m_VirtualRealitySupported;
    CoreString m_CloudProjectId;
    CoreString m_ProjectName;
    CoreString m_OrganizationId;
    bool m_CloudEnabled;
};

// The manager of manager-table slot 0; it must be loaded.
PlayerSettings& GetPlayerSettings();
// The same, or null before the managers are loaded.
PlayerSettings* GetPlayerSettingsIfExists();

// Whether a graphics device exists; the graphics layer installs its answer (none: no device).
typedef bool (*GraphicsDeviceQuery)();
void SetGraphicsDeviceQuery(GraphicsDeviceQuery query);
