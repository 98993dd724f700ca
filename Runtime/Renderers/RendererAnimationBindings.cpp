/*
 * Lets animation curves read and write a renderer's material slots, its material properties and a
 * sprite renderer's sprite. Each binding works in two phases: MatchAttribute parses the attribute
 * text into a GenericBinding word, and BindTarget fills a BoundGenericCurve for one target. The
 * reads and writes then work from that bound curve alone, without strings. The bindings keep no
 * state of their own, so one static instance of each serves all curves. The register functions
 * hand these instances to the animation module.
 */
#include "Runtime/Renderers/RendererAnimationBindings.h"

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Modules/IAnimation.h"
#include "Runtime/Core/Modules/IEnlighten.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/Sprite.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace RendererAnimationBindingsDetail
{
const char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
const char kMaterialPropertyPrefix[] = "material.";
const FastPropertyName s_EmissionColor("_EmissionColor");

// The cast is unchecked: a curve may reach the callers only when its targetObject is a Renderer.
Renderer& RendererOf(const BoundGenericCurve& bound)
{
    return *static_cast<Renderer*>(bound.targetObject);
}

// The slot index travels unchanged from the brackets of the attribute through
// GenericBinding::attribute into valueWord. Only reference curves match, so the float calls have
// nothing to do.
class MaterialPPtrBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundGenericCurve&) const override { return 0.0F; }
    void WriteFloat(const BoundGenericCurve&, float) const override {}

    void WriteObjectReference(const BoundGenericCurve& bound, SInt32 instanceID) const override
    {
        Renderer& renderer = RendererOf(bound);
        // Slots past the renderer's materials are never added by a curve.
        if (bound.valueWord >= 0 && bound.valueWord < renderer.GetMaterialCount())
            renderer.SetMaterial(instanceID, bound.valueWord);
    }

    SInt32 ReadObjectReference(const BoundGenericCurve& bound) const override
    {
        Renderer& renderer = RendererOf(bound);
        // GetMaterial does no range check, so the slot is tested at each read; a slot the renderer
        // does not have reads as instance 0.
        if (bound.valueWord >= 0 && bound.valueWord < renderer.GetMaterialCount())
            return renderer.GetMaterial(bound.valueWord).GetInstanceID();
        return 0;
    }

    bool MatchAttribute(const char* attribute, bool isReferenceCurve, GenericBinding& binding) const override
    {
        // The bracket test refuses an unfinished "data[1". Once the prefix matches, the attribute
        // is known to contain '[', so the strchr for it below cannot return null.
        if (std::strchr(attribute, ']') == nullptr ||
            std::strncmp(attribute, kMaterialSlotPrefix, sizeof(kMaterialSlotPrefix) - 1) != 0)
            return false;
        // atoi stops at the closing bracket: "m_Materials.Array.data[2]" gives 2, while "data[-1]"
        // gives -1 and is refused.
        const int index = std::atoi(std::strchr(attribute, '[') + 1);
        if (index == -1 || !isReferenceCurve)
            return false;
        binding.attribute = UInt32(index);
        return true;
    }

    int BindTarget(Object&, const GenericBinding& binding, BoundGenericCurve& bound) const override
    {
        // The slot is not compared with the material count here. A curve for slot 2 binds to a
        // renderer with two materials and starts to work once SetMaterialCount adds the slot.
        bound.valueWord = SInt32(binding.attribute);
        return ClassID(Material);
    }
};

// valueWord packs the curve's target: bits 0 to 27 hold the shader property ID, bits 28 and 29 the
// vector component, bit 30 marks a colour letter and bit 31 a scalar. Writes go to the renderer's
// property sheet; reads look there first and fall back to the materials.
class MaterialPropertyBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundGenericCurve& bound) const override
    {
        Renderer& renderer = RendererOf(bound);
        const UInt32 word = UInt32(bound.valueWord);
        const int nameID = int(word & kMaterialPropertyNameMask);
        const bool scalar = (word & kMaterialPropertyScalarFlag) != 0;
        const int component = int((word >> kMaterialPropertyComponentShift) & 3);
        if (const ShaderPropertySheet* sheet = renderer.GetCustomProperties())
        {
            const int index = sheet->FindPropertyIndex(nameID, scalar ? kPropertyGroupFloat : kPropertyGroupVector);
            if (index >= 0)
                return scalar ? sheet->GetFloat(index) : sheet->GetVector(index)[component];
        }
        // The sheet has no value for the property: the first material that has it supplies one,
        // and empty slots are skipped. Without such a material the result is 0.
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        {
            Orvex::Material* material = renderer.GetMaterial(i).Dereference();
            if (material == nullptr || !material->HasProperty(nameID))
                continue;
            return scalar ? material->GetFloat(nameID) : material->GetColor(nameID)[component];
        }
        return 0.0F;
    }

    void WriteFloat(const BoundGenericCurve& bound, float value) const override
    {
        Renderer& renderer = RendererOf(bound);
        const UInt32 word = UInt32(bound.valueWord);
        const int nameID = int(word & kMaterialPropertyNameMask);
        ShaderPropertySheet& sheet = renderer.GetOrCreateCustomProperties();
        const bool scalar = (word & kMaterialPropertyScalarFlag) != 0;
        const int component = int((word >> kMaterialPropertyComponentShift) & 3);
        // If the sheet lacks the vector, the components not written start from the zero default
        // and not from the material's values: a first write of alpha 0.25 leaves (0, 0, 0, 0.25).
        if (scalar)
            sheet.SetFloat(nameID, value, kPropertyPlain);
        else
            sheet.SetVectorComponent(nameID, component, value, Vector4f(0, 0, 0, 0), kPropertyPlain);
        // Comes before the early returns below, so that the hash follows each write and not just
        // those of emission.
        sheet.UpdateHash();

        // The blue component ends a colour's write: a realtime-lightmapped renderer's emission
        // reaches global illumination then.
        if (scalar || component != 2 || nameID != int(UInt32(s_EmissionColor.GetID()) & kMaterialPropertyNameMask) ||
            renderer.GetLightmapIndexDynamic() > 0xFFFD)
            return;
        IEnlighten* enlighten = GetIEnlighten();
        if (enlighten == nullptr)
            return;
        const int index = sheet.FindPropertyIndex(nameID, kPropertyGroupVector);
        if (index < 0)
            return;
        // The whole vector is sent, so red and green must be written before blue to be included,
        // while an alpha written after blue goes out with the next update.
        const Vector4f color = sheet.GetVector(index);
        enlighten->UpdateRendererEmission(renderer, ColorRGBA(color.x, color.y, color.z, color.w));
    }

    void WriteObjectReference(const BoundGenericCurve&, SInt32) const override {}
    SInt32 ReadObjectReference(const BoundGenericCurve&) const override { return 0; }

    // Text without a dot names a scalar, text with a dot one vector component.
    // "material._Glossiness" becomes the scalar flag joined with the name hash;
    // "material._Color.a" becomes colour flag 0x40000000 and component 3 shifted to 0x30000000, so
    // 0x70000000 joined with the hash.
    bool MatchAttribute(const char* attribute, bool isReferenceCurve, GenericBinding& binding) const override
    {
        if (isReferenceCurve ||
            std::strncmp(attribute, kMaterialPropertyPrefix, sizeof(kMaterialPropertyPrefix) - 1) != 0)
            return false;
        const char* rest = attribute + sizeof(kMaterialPropertyPrefix) - 1;
        const char* dot = std::strchr(rest, '.');
        if (dot == nullptr)
        {
            // Gives the name an ID now, because BindTarget receives just the hash and must find
            // the property by it.
            FastPropertyName::AssignID(rest);
            binding.attribute = kMaterialPropertyScalarFlag | FastPropertyName::NameHash(rest);
            return true;
        }
        // Exactly one component letter after the name.
        if (dot[1] == '\0' || dot[2] != '\0')
            return false;
        UInt32 component = 0;
        UInt32 colorFlag = 0;
        // The colour letters set the flag and fall through to the vector letter of the same
        // component, so r and x both mean component 0 and differ only in the flag.
        switch (dot[1])
        {
            case 'r': colorFlag = kMaterialPropertyColorFlag; [[fallthrough]];
            case 'x': component = 0; break;
            case 'g': colorFlag = kMaterialPropertyColorFlag; [[fallthrough]];
            case 'y': component = 1; break;
            case 'b': colorFlag = kMaterialPropertyColorFlag; [[fallthrough]];
            case 'z': component = 2; break;
            case 'a': colorFlag = kMaterialPropertyColorFlag; [[fallthrough]];
            case 'w': component = 3; break;
            default: return false;
        }
        const std::string name(rest, size_t(dot - rest));
        FastPropertyName::AssignID(name.c_str());
        binding.attribute =
            FastPropertyName::NameHash(name.c_str()) | colorFlag | (component << kMaterialPropertyComponentShift);
        return true;
    }

    int BindTarget(Object&, const GenericBinding& binding, BoundGenericCurve& bound) const override
    {
        // Swaps the name hash for the property ID and keeps the four upper bits, so reads and
        // writes need no lookup by hash.
        const int propertyID = FastPropertyName::FindByNameHash(binding.attribute & kMaterialPropertyNameMask);
        bound.valueWord =
            SInt32((UInt32(propertyID) & kMaterialPropertyNameMask) | (binding.attribute & ~kMaterialPropertyNameMask));
        return 100002; // a float value
    }
};

// The attribute has no index or component, so BindTarget leaves valueWord alone and the calls use
// just targetObject, which must be a SpriteRenderer.
class SpriteBinding : public IAnimationBinding
{
public:
    float ReadFloat(const BoundGenericCurve&) const override { return 0.0F; }
    void WriteFloat(const BoundGenericCurve&, float) const override {}

    void WriteObjectReference(const BoundGenericCurve& bound, SInt32 instanceID) const override
    {
        PPtr<Sprite> sprite;
        sprite.SetInstanceID(instanceID);
        static_cast<SpriteRenderer*>(bound.targetObject)->SetSprite(sprite);
    }

    SInt32 ReadObjectReference(const BoundGenericCurve& bound) const override
    {
        return static_cast<SpriteRenderer*>(bound.targetObject)->GetSprite().GetInstanceID();
    }

    bool MatchAttribute(const char* attribute, bool isReferenceCurve, GenericBinding& binding) const override
    {
        if (!isReferenceCurve || std::strcmp(attribute, "m_Sprite") != 0)
            return false;
        binding.attribute = 0;
        return true;
    }

    int BindTarget(Object&, const GenericBinding&, BoundGenericCurve&) const override { return ClassID(Sprite); }
};

MaterialPPtrBinding s_MaterialPPtrBinding;
MaterialPropertyBinding s_MaterialPropertyBinding;
SpriteBinding s_SpriteBinding;
} // namespace RendererAnimationBindingsDetail

IAnimationBinding& GetRendererMaterialPPtrBinding()
{
    return RendererAnimationBindingsDetail::s_MaterialPPtrBinding;
}

IAnimationBinding& GetRendererMaterialPropertyBinding()
{
    return RendererAnimationBindingsDetail::s_MaterialPropertyBinding;
}

IAnimationBinding& GetSpriteRendererSpriteBinding()
{
    return RendererAnimationBindingsDetail::s_SpriteBinding;
}

void RegisterRendererAnimationBindings()
{
    if (IAnimation* animation = GetIAnimation())
    {
        animation->RegisterBinding(ClassID(Renderer), kBindingRendererMaterialPPtr, &GetRendererMaterialPPtrBinding());
        animation->RegisterBinding(ClassID(Renderer), kBindingRendererMaterialProperty,
                                   &GetRendererMaterialPropertyBinding());
    }
}

void RegisterSpriteRendererAnimationBinding()
{
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterBinding(ClassID(SpriteRenderer), kBindingSpriteRendererSprite,
                                   &GetSpriteRendererSpriteBinding());
}

void UnregisterRendererAnimationBindings()
{
    if (IAnimation* animation = GetIAnimation())
    {
        animation->UnregisterBinding(ClassID(Renderer), kBindingRendererMaterialPPtr);
        animation->UnregisterBinding(ClassID(Renderer), kBindingRendererMaterialProperty);
    }
}

void UnregisterSpriteRendererAnimationBinding()
{
    if (IAnimation* animation = GetIAnimation())
        animation->UnregisterBinding(ClassID(SpriteRenderer), kBindingSpriteRendererSprite);
}
