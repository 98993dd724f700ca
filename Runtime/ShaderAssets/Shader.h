#pragma once
// Shader: the asset of one shader. It carries the shader's text, the compiled sub-programs for
// the device (LZ4-compressed when stored, held decompressed only from loading until the runtime
// shader is built) and the shaders it refers to by name. Loading builds its runtime shader; a
// shader the device cannot run draws with the built-in error shader's runtime shader instead, so
// render code never needs a path for unsupported shaders.
//
//   Shader* shader = GetScriptMapper().LookupShaderByName("Map/Tile");
//   if (shader != nullptr && shader->IsSupported()) ... shader->GetRuntimeShader() ...
//
// Main thread, except reading and decompressing on the loading thread.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/BaseClasses/TextAsset.h"
#include "Runtime/Shaders/PassState.h"

#include <string>

namespace Fragmatic
{
class Pass;
class RuntimeShader;
}

class Shader : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(Shader, TextAsset)
    ORVEX_DECLARE_SERIALIZE

public:
    enum
    {
        // The most that stored data may ask the sub-program data to decompress to.
        kMaxSubProgramDataSize = 256 * 1024 * 1024,
        // The most one compressed byte of sub-program data decompresses to.
        kMaxLz4Expansion = 255,
    };

    explicit Shader(MemoryLabel label);
    ~Shader() override;

    void PrepareForDestroy() override;
    void PostLoad(int mode) override;
    void PostLoadOnLoadingThread() override;
    // The name the shader's text declares.
    const char* GetName() const override { return m_ParsedName.c_str(); }

    // Replaces the text and builds the runtime shader again; true when the device can run it.
    bool SetScriptText(const CoreString& text, int flags) override;
    bool SetScriptTextAndReparse(const CoreString& text);
    const std::string& GetParsedName() const { return m_ParsedName; }

    // The runtime shader: its own, or the error shader's when it has none the device can run.
    Fragmatic::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    bool IsSupported() const;
    int ActiveSubShaderIndex() const;
    Fragmatic::Pass* GetShadowCasterPass(int subShaderIndex, int& outPassIndex) const;
    int FindSubShaderWithTag(int tag, int value) const;
    bool IsBatchingDisabled(float lodFade) const;
    // The entry of the compiled sub-program data (only between loading and building).
    bool GetSubProgramData(int index, const UInt8*& data, size_t& size) const;
    // What passes tell the shader when their programs fail at draw time.
    Fragmatic::ShaderOwner& GetShaderOwner() { return m_Owner; }

    dynamic_array<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }

    // Builds the runtime shader when it is missing or the text changed.
    void EnsureParsed();

    // For tools that write shader assets: the shader then writes this stored form (the compressed
    // sub-program data, its size once decompressed, and whether the dependency list is complete)
    // instead of the loaded form.
    void SetStoredSubProgramData(const dynamic_array<UInt8>& compressed, UInt32 decompressedSize, bool baked);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Process-wide ------------------------------------------------------------------------------
    // The built-in error shader ("Internal-ErrorShader.shader"); its runtime shader becomes the
    // default one. Null when the built-in resources lack it.
    static Shader* GetErrorShader();
    // The same, but null without a message when the built-in resources cannot deliver it (tools
    // and programs that run without them).
    static Shader* FindErrorShader();
    static Shader* GetClearShader();
    static Fragmatic::RuntimeShader* GetDefaultRuntimeShader();
    // Graphics shutdown: the default runtime shader goes.
    static void UnloadDefaultRuntimeShader();
    static void QueueForErrorShader(Shader* shader);
    static void QueueForSupportRecheck(Shader* shader);
    // Once per frame: re-checks and retires the shaders whose programs failed on the device.
    static void ProcessPendingShaders();

private:
    class Owner : public Fragmatic::ShaderOwner
    {
    public:
        explicit Owner(Shader& shader) : m_Shader(shader) {}
        void QueueForSupportRecheck() override { Shader::QueueForSupportRecheck(&m_Shader); }
        void QueueForErrorShader() override { Shader::QueueForErrorShader(&m_Shader); }

    private:
        Shader& m_Shader;
    };

    void ParseAndPostLoad();
    void UpdateActiveSubShader();
    void FindShadowCasterPass();
    void DestroyRuntimeShader();
    void ReadStoredSubProgramData(const dynamic_array<UInt8>& compressed, UInt32 decompressedSize);

    Fragmatic::RuntimeShader* m_RuntimeShader;
    Fragmatic::Pass* m_ShadowCasterPass;
    int m_ShadowCasterPassIndex;
    std::string m_ParsedName;
    dynamic_array<UInt8> m_SubProgramBlob;
    dynamic_array<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsParse;
    bool m_Parsed;
    Owner m_Owner;
    // For tools: written as stored instead of the loaded form.
    bool m_WritesStoredForm;
    dynamic_array<UInt8> m_StoredBlob;
    UInt32 m_StoredDecompressedSize;
};

template<typename TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsWriting())
    {
        // A loaded shader keeps no compiled data, so it writes none; its dependencies are complete.
        UInt32 decompressedSize = m_StoredDecompressedSize;
        dynamic_array<UInt8> blob(kMemTempAlloc);
        blob.assign(m_StoredBlob.begin(), m_StoredBlob.end());
        transfer.Transfer(decompressedSize, "decompressedSize");
        transfer.Transfer(blob, "m_SubProgramBlob");
        transfer.Align();
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        bool baked = m_WritesStoredForm ? m_ShaderIsBaked : true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
        transfer.Align();
    }
    else
    {
        UInt32 decompressedSize = 0;
        dynamic_array<UInt8> compressed(kMemTempAlloc);
        transfer.Transfer(decompressedSize, "decompressedSize");
        transfer.Transfer(compressed, "m_SubProgramBlob");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            ReadStoredSubProgramData(compressed, decompressedSize);
            m_NeedsParse = true;
        }
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        transfer.Align();
    }
}
