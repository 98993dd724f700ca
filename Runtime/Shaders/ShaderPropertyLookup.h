#pragma once
// The property values a draw's programs read: a name is looked up in the material's sheet, then in
// the global sheet of the pass context; a built-in name (its kind in the top two bits) is served by
// the graphics device's built-in values instead; a name found nowhere gets a default (0, the zero
// vector, the identity matrix, the default texture of the dimension). Each lookup reports where
// the value came from (PropertySource), which the device's parameter code records for a
// recording device.
//
//   ShaderPropertySheetLookup lookup(&materialSheet, &globalSheet, &device.GetBuiltinParamValues());
//   parameters.PrepareValues(lookup, record, nullptr, nullptr);

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"

class ShaderPropertySheet;

const float* GetShaderFloatProperty(int nameID, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                    const BuiltinShaderParamValues* builtins, PropertySource& source);
const Vector4f* GetShaderVectorProperty(int nameID, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                        const BuiltinShaderParamValues* builtins, PropertySource& source);
// 16 floats, column-major.
const float* GetShaderMatrixProperty(int nameID, const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                     const BuiltinShaderParamValues* builtins, PropertySource& source);
// A texture whose bound dimension fits (5 = any). A sheet's texture without a fitting one falls
// back to the built-in texture named as its default.
const PropertySheetTexture* GetShaderTextureProperty(int nameID, int dimension, const ShaderPropertySheet* first,
                                                     const ShaderPropertySheet* second,
                                                     const BuiltinShaderParamValues* builtins, PropertySource& source);
// Sheets hold no buffers yet: always null.
const ComputeBufferID* GetShaderBufferProperty(int nameID, const ShaderPropertySheet* first,
                                               const ShaderPropertySheet* second, PropertySource& source);

// The lookups over two sheets and a device's built-in values, as GPU program parameters take
// them. Any of the three may be null. FindProperty serves override records: only what the first
// sheet itself holds.
class ShaderPropertySheetLookup : public ShaderPropertyLookup
{
public:
    ShaderPropertySheetLookup(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                              const BuiltinShaderParamValues* builtins)
        : m_First(first), m_Second(second), m_Builtins(builtins)
    {
    }

    const float* FindFloat(int nameID, PropertySource& source) const override;
    const Vector4f* FindVector(int nameID, PropertySource& source) const override;
    const float* FindMatrix(int nameID, PropertySource& source) const override;
    const PropertySheetTexture* FindTexture(int nameID, int dimension, PropertySource& source) const override;
    const ComputeBufferID* FindBuffer(int nameID, PropertySource& source) const override;
    const void* FindProperty(int nameID, ShaderPropertyGroup group) const override;

private:
    const ShaderPropertySheet* m_First;
    const ShaderPropertySheet* m_Second;
    const BuiltinShaderParamValues* m_Builtins;
};
