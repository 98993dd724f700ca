#pragma once
// TextAsset: a text resource (or raw bytes) with the path it came from, and the base of the script
// asset (MonoScript) and of shaders. Those keep their own serialized form and reach the text
// through SetScriptText.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Objects/BaseClasses/NamedObject.h"

class TextAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(TextAsset, NamedObject)
    ORVEX_DECLARE_SERIALIZE

    explicit TextAsset(MemoryLabel label) : NamedObject(label) {}

    // Replaces the text; answers true. The flag is for subclasses that treat the text (shaders).
    virtual bool SetScriptText(const CoreString& text, int flags);
    void SetText(const CoreString& text) { SetScriptText(text, 0); }
    // The replacement as the shader code calls it.
    void SetScriptTextForShader(const CoreString& text) { m_Script = text; }
    const CoreString& GetScriptText() const { return m_Script; }
    // The script class a script asset names; empty for other text assets.
    virtual const CoreString& GetScriptClassName() const;

    const CoreString& GetPathName() const { return m_PathName; }
    void SetPathName(const CoreString& path) { m_PathName = path; }

    // "m_Script" (the text) and "m_PathName", each a string padded to 4.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    CoreString m_Script;
    CoreString m_PathName;
};

template<typename TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The meta flags are those the stored type trees carry for these fields.
    transfer.Transfer(m_Script, "m_Script", kHiddenPartMetaFlag | 0x4000000);
    transfer.Transfer(m_PathName, "m_PathName", kHiddenPartMetaFlag);
}
