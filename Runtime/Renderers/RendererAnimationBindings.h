#pragma once
// The animation bindings of renderers: reference curves that swap the material of one slot
// ("m_Materials.Array.data[N]"), float curves on material properties ("material._Color.a",
// "material._Glossiness") written into the renderer's own property sheet so that shared materials
// stay untouched, and reference curves that swap a sprite renderer's sprite ("m_Sprite"). They are
// registered with the animation module when there is one.
//
// Main thread (the animation update).

#include "Runtime/Core/Modules/IAnimationBinding.h"

enum RendererBindingType
{
    kBindingRendererMaterialPPtr = 21,
    kBindingRendererMaterialProperty = 22,
    kBindingSpriteRendererSprite = 23,
};

// Bits of a material-property attribute word: the low 28 bits name the property (the CRC-32 of the
// name in the generic binding, the shader property ID in the bound curve).
enum MaterialPropertyWordBits : UInt32
{
    kMaterialPropertyNameMask = 0x0FFFFFFF,
    kMaterialPropertyComponentShift = 28,
    kMaterialPropertyColorFlag = 0x40000000,
    kMaterialPropertyScalarFlag = 0x80000000,
};

IAnimationBinding& GetRendererMaterialPPtrBinding();
IAnimationBinding& GetRendererMaterialPropertyBinding();
IAnimationBinding& GetSpriteRendererSpriteBinding();

// Registration with the animation module (nothing without one).
void RegisterRendererAnimationBindings();
void RegisterSpriteRendererAnimationBinding();
void UnregisterRendererAnimationBindings();
void UnregisterSpriteRendererAnimationBinding();
