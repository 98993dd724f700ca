#pragma once
// One input of the font fuzz target: the first byte chooses how the rest is used, the rest is a
// font file embedded in a dynamic font, or (bit 7) the stored form of a font object. Either way the
// font is set up as a loaded font is and asked for a fixed text, whose glyphs FreeType renders and
// the font packs into its texture (on the CPU path with bit 3); the characters are then looked up
// and measured. System fonts are not searched, so that only the input's faces draw; the glyph
// texture is at most 256 pixels on a side. The fuzz target and the seed replay test share it.
//   bits 0-2  rendering mode (4 and up: unknown)     bits 4-6  requested size (0, 8, 12, 16, 24, 40, 64, 100)
//   bit 3     texture updated through its CPU pixels  bit 7     stored font object instead of a font file

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/SystemFontIndex.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <cstddef>

namespace FontFuzzingDetail
{
inline SystemFontInfo NoSystemFonts(const char*, bool, bool)
{
    return SystemFontInfo();
}
} // namespace FontFuzzingDetail

inline void RunFontFuzzInput(const UInt8* data, size_t size)
{
    using TextRenderingPrivate::Font;
    if (size == 0)
        return;
    const UInt8 options = data[0];
    static const int kSizes[] = {0, 8, 12, 16, 24, 40, 64, 100};
    GfxDeviceNull device;
    GfxDevice* previousDevice = GetGfxDevice();
    SetGfxDevice(&device);
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps savedCaps = caps;
    // Small textures: a font that fills one reaches the full-texture paths at once, and each
    // rebuild clears a quarter of a megapixel at most.
    caps.maxTextureSize = 256;
    caps.updateDynamicFontsOnCPU = (options & 8) != 0;
    const SystemFontLookupFunction previousLookup = SetSystemFontLookup(&FontFuzzingDetail::NoSystemFonts);

    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
    texture->InitializeDefaults();
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
    font->InitializeDefaults();
    if ((options & 0x80) != 0)
    {
        dynamic_array<UInt8> stored(data + 1, data + size, kMemTempAlloc);
        MemoryCacheReader cache(stored);
        BinaryReadTransfer transfer(0, font->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(stored.size()));
        font->ReadBinary(transfer);
        transfer.GetCachedReader().EndReading();
    }
    else
    {
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(16);
        font->SetFontRenderingMode(options & 7);
        font->GetFontNames().emplace_back("Fuzzed Family");
        font->SetFontData(data + 1, size - 1);
    }
    font->SetTexture(texture);
    font->PostLoad(kPostLoadCreatedFromCode);

    static const UInt16 kText[] = {'A', 'B', 'C', ' ', 'g', 'W', 0xE9, 0x20AC, 0x6F22, 0x301, 'x', 0x10};
    const int count = int(sizeof(kText) / sizeof(kText[0]));
    const int requestSize = kSizes[(options >> 4) & 7];
    const UInt32 style = UInt32(size) & 3;
    font->RequestCharacters(kText, count, requestSize, 1.0F, style, nullptr);
    for (UInt16 code : kText)
    {
        Rectf vert, uv;
        UInt8 flipped = 0;
        font->LookupCharacterInfo(code, requestSize, style, vert, uv, flipped);
        font->CharacterAdvance(code, requestSize, style);
    }
    TextRenderingModule().CountCharactersFittingWidth(*font, kText, count, 50.0F, requestSize, style);

    DestroySingleObject(font);
    DestroySingleObject(texture);
    SetSystemFontLookup(previousLookup);
    caps = savedCaps;
    SetGfxDevice(previousDevice);
}
