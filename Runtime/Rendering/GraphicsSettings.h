#pragma once
// GraphicsSettings (class 30, manager-table slot 6): the project-wide manager naming the shaders the
// deferred render paths use, the shaders every build carries, the shader variant collections warmed
// up at start-up, and whether directional shadows go through the screen-space collection. Its
// class callbacks create and destroy the render manager, which therefore exists exactly while the
// class is registered.
//   const BuiltinShaderSettings& reflections = GetGraphicsSettings().GetBuiltinShaderSetting(
//       GraphicsSettings::kDeferredReflections);
//   if (reflections.IsEnabled()) ...

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Rendering/ClassReference.h"

namespace GraphicsSettingsNames
{
struct Shader
{
    static const char* Get() { return "Shader"; }
};
struct ShaderVariantCollection
{
    static const char* Get() { return "ShaderVariantCollection"; }
};
} // namespace GraphicsSettingsNames

typedef ClassReference<ClassID(Shader), GraphicsSettingsNames::Shader> ShaderReference;
// Shader variant collections have no class in this engine: their references are kept, never
// resolved.
typedef ClassReference<-1, GraphicsSettingsNames::ShaderVariantCollection> ShaderVariantCollectionReference;

// A built-in shader setting: the shader, and a mode of which only 0 (the feature is off) means
// anything at run time.
struct BuiltinShaderSettings
{
    ShaderReference m_Shader;
    SInt32 m_Mode = 1;

    bool IsEnabled() const { return m_Mode != 0; }

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }
};

struct PlatformShaderSettings
{
    bool useScreenSpaceShadows = false;

    static const char* GetTypeString() { return "PlatformShaderSettings"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(useScreenSpaceShadows, "useScreenSpaceShadows");
        transfer.Align();
    }
};

class GraphicsSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

public:
    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(GraphicsSettings)),
    };

    // The kinds of built-in shader settings.
    enum BuiltinShaderKind
    {
        kDeferred = 0,            // the deferred shading path (pass 0 light, pass 1 final)
        kDeferredReflections = 1, // deferred reflection probes; mode 0 turns them off
        kLegacyDeferred = 2,      // the deferred lighting path (pass 0 low range, pass 1 HDR)
        kBuiltinShaderKindCount = 3,
    };

    explicit GraphicsSettings(MemoryLabel label);

    // Modes back to 1 and screen-space shadows off; the shader references and lists stay.
    void Reset() override;

    // Graphics start-up: warms up every preloaded collection that resolves, in order; the others
    // are passed over without a word. No collection objects exist in this engine, so none resolves.
    // Answers how many were warmed up.
    int WarmUpPreloadedShaders();

    // Kinds outside 0..2 answer the deferred shading setting.
    const BuiltinShaderSettings& GetBuiltinShaderSetting(int kind) const;
    BuiltinShaderSettings& GetBuiltinShaderSettingForWriting(int kind);
    const dynamic_array<ShaderReference>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }
    const dynamic_array<ShaderVariantCollectionReference>& GetPreloadedShaders() const { return m_PreloadedShaders; }
    dynamic_array<ShaderVariantCollectionReference>& GetPreloadedShadersForWriting() { return m_PreloadedShaders; }
    bool GetUseScreenSpaceShadows() const { return m_ShaderSettings.useScreenSpaceShadows; }
    void SetUseScreenSpaceShadows(bool use)
    {
        NotePictureChange("graphics settings");
        m_ShaderSettings.useScreenSpaceShadows = use;
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_LegacyDeferred;
    dynamic_array<ShaderReference> m_AlwaysIncludedShaders;
    dynamic_array<ShaderVariantCollectionReference> m_PreloadedShaders;
    PlatformShaderSettings m_ShaderSettings;
};

template<typename TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_ShaderSettings, "m_ShaderSettings");
}

// The manager of slot 6; it must be loaded.
GraphicsSettings& GetGraphicsSettings();
// The same, or null while the slot is empty (nothing is loaded).
GraphicsSettings* PeekGraphicsSettings();
