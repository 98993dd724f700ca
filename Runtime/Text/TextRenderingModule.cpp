/*
 * Forwards the engine's text calls to the cached-layout functions, or to the layout or font passed
 * in; the module object itself holds no data. A static registrar hands over the function that puts
 * start and stop into the engine's module lists. Start allocates one module, publishes it and
 * hooks the layout cache and the font rebuild into the frame, scene and device callbacks. Stop
 * takes those hooks out, deletes the module and flushes the cache.
 */
#include "Runtime/Text/TextRenderingModule.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/EngineModuleCallbacks.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GeneratedTextCache.h"

namespace TextRenderingModuleDetail
{
TextRenderingModule* s_Module = nullptr;

void NoModuleStep() {}

const EngineModuleRegistrar s_Registrar(&RegisterTextRenderingModule);
} // namespace TextRenderingModuleDetail

// The leading :: matters here and in GetGeneratedText: inside the class the plain name finds the
// member, which would call itself without end.
void TextRenderingModule::FlushGeneratedTexts()
{
    ::FlushGeneratedTexts();
}

GeneratedText* TextRenderingModule::GetGeneratedText(const UTF16String& text, TextRenderingPrivate::Font* font,
                                                     int anchor, int alignment, float wrapWidth, float tabSize,
                                                     float lineSpacing, bool richText, bool pixelCorrect,
                                                     ColorRGBA32 color, float pixelDensity, int fontSize, int fontStyle)
{
    return ::GetGeneratedText(text, font, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText, pixelCorrect,
                              color, pixelDensity, fontSize, fontStyle);
}

Vector2f TextRenderingModule::GetCursorPosition(const GeneratedText& text, const Rectf& rect, int index)
{
    return text.GetCursorPosition(rect, index);
}

int TextRenderingModule::GetCursorIndex(const GeneratedText& text, const Rectf& rect, Vector2f point)
{
    return text.GetCursorIndex(rect, point);
}

// Returns how many leading codes fit, with an exact fit counted: advances of 22, 12 and 6 give 3
// at width 40 but 2 at width 39. A zero advance gives -1, though only if the loop gets that far,
// since a code that overflows the width returns first.
int TextRenderingModule::CountCharactersFittingWidth(TextRenderingPrivate::Font& font, const UInt16* codes, int count,
                                                     float width, int size, UInt32 style)
{
    font.RequestCharacters(codes, count, 0, 1.0F, 0, nullptr);
    float total = 0.0F;
    for (int i = 0; i < count; ++i)
    {
        const float advance = font.CharacterAdvance(codes[i], size, style);
        if (advance == 0.0F)
            return -1;
        total += advance;
        if (total > width)
            return i;
    }
    return count;
}

void CreateTextRenderingModule()
{
    using namespace TextRenderingModuleDetail;
    s_Module = ORVEX_NEW_ALIGNED(TextRenderingModule, kMemFont, 16)();
    SetITextRendering(s_Module);
    GetPlayerLoopCallbacks().textRenderingUpdate = &ExpireGeneratedTexts;
    GetGlobalCallbacks().didLoadScene.Register(&FlushGeneratedTexts);
    GetGfxDeviceCallbacks().beforeResourcesReload.Register(&FlushGeneratedTexts);
    GetGfxDeviceCallbacks().afterTexturesReloaded.Register(&TextRenderingPrivate::RebuildAllDynamicFontTextures);
}

void DestroyTextRenderingModule()
{
    using namespace TextRenderingModuleDetail;
    GetGfxDeviceCallbacks().afterTexturesReloaded.Unregister(&TextRenderingPrivate::RebuildAllDynamicFontTextures);
    GetGfxDeviceCallbacks().beforeResourcesReload.Unregister(&FlushGeneratedTexts);
    GetGlobalCallbacks().didLoadScene.Unregister(&FlushGeneratedTexts);
    // The slot is cleared only while it still holds this module's function, so a different
    // function put there since the start is left alone.
    if (GetPlayerLoopCallbacks().textRenderingUpdate == &ExpireGeneratedTexts)
        GetPlayerLoopCallbacks().textRenderingUpdate = nullptr;
    ORVEX_DELETE(s_Module, kMemFont);
    s_Module = nullptr;
    SetITextRendering(nullptr);
    // Outside the class the plain name is the free function, so this works although the module is
    // already deleted.
    FlushGeneratedTexts();
}

void RegisterTextRenderingModule()
{
    EngineModuleCallbacks& modules = GetEngineModuleCallbacks();
    modules.initialize.Register(&CreateTextRenderingModule);
    modules.unused.Register(&TextRenderingModuleDetail::NoModuleStep);
    modules.cleanup.Register(&DestroyTextRenderingModule);
}
