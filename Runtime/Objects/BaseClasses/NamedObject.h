#pragma once
// NamedObject: the base of every asset class (textures, meshes, materials, shaders, fonts, clips,
// asset bundles, preload data, script assets). It adds one serialized field, the name.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/BaseClasses/EditorExtension.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"

class NamedObject : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    ORVEX_DECLARE_SERIALIZE

    explicit NamedObject(MemoryLabel label) : EditorExtension(label) {}

    const char* GetName() const override { return m_Name.c_str(); }
    // An equal name changes nothing; another is stored under the object's own label.
    void SetName(const char* name) override;

    // "m_Name", a string; a name read from data is kept under the label String.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        if constexpr (!TransferFunction::IsRemapping())
        {
            // Starts as the current name, so that data without the field keeps it.
            CoreString name(m_Name.c_str());
            transfer.Transfer(name, "m_Name", kHiddenPartMetaFlag);
            if constexpr (TransferFunction::IsReading())
                m_Name.Create(name.c_str(), kMemString);
        }
    }

private:
    ConstantString m_Name;
};
