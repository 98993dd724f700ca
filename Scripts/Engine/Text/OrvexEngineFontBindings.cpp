/*
 * Answers the script font's internal calls from the engine font behind the wrapper, and carries
 * the engine's texture-rebuilt notice back to scripts. Each call first turns the wrapper into its
 * engine font, which is where a null or dead wrapper raises. Registration ties both directions
 * together: the calls by name, the notice as a handler installed in the text module.
 */
#include "Scripts/Engine/Text/OrvexEngineFontBindings.h"

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Text/Font.h"

namespace orvex_engine_font_bindings
{
using TextRenderingPrivate::Font;

ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self)
{
    Font* font = ScriptingReference<Font>::GetNative(self);
    // A font without a default material gives null here, not an exception.
    return GetScriptingWrapper(font->GetDefaultMaterial().Dereference());
}

ScriptingObjectPtr Font_get_glyphTexture(ScriptingObjectPtr self)
{
    Font* font = ScriptingReference<Font>::GetNative(self);
    return GetScriptingWrapper(font->GetFontMainTexture());
}

// Takes one UTF-16 unit, so a character above U+FFFF cannot be asked for as a whole.
bool Font_HasCharacter(ScriptingObjectPtr self, char16_t character)
{
    return ScriptingReference<Font>::GetNative(self)->HasCharacterForScripts(UInt32(character));
}

bool Font_get_dynamic(ScriptingObjectPtr self)
{
    return ScriptingReference<Font>::GetNative(self)->IsDynamic();
}

std::int32_t Font_get_fontSize(ScriptingObjectPtr self)
{
    return ScriptingReference<Font>::GetNative(self)->GetFontSize();
}

// A font that scripts have seen (it has a wrapper) tells them its texture was rebuilt; the others
// are not given a wrapper for it.
void NotifyScriptsOfRebuiltTexture(Font& font)
{
    if (font.GetCachedScriptingObject() == nullptr)
        return;
    // Looked up by name and argument count (1); when the method is not found, the notice is
    // dropped.
    if (ScriptingMethodPtr method =
            GetScriptingMethod("OrvexEngine.dll", "OrvexEngine", "Font", "InvokeTextureRebuilt_Internal", 1))
        InvokeWithObjectArgument(method, &font);
}
} // namespace orvex_engine_font_bindings

void RegisterOrvexEngineFontBindings()
{
    using namespace orvex_engine_font_bindings;
    RegisterInternalCall("OrvexEngine.Font::get_material", &Font_get_material);
    RegisterInternalCall("OrvexEngine.Font::get_glyphTexture", &Font_get_glyphTexture);
    RegisterInternalCall("OrvexEngine.Font::HasCharacter", &Font_HasCharacter);
    RegisterInternalCall("OrvexEngine.Font::get_dynamic", &Font_get_dynamic);
    RegisterInternalCall("OrvexEngine.Font::get_fontSize", &Font_get_fontSize);
    // From here on the engine's notice reaches scripts through this handler.
    TextRenderingPrivate::SetFontTextureRebuiltHandler(&NotifyScriptsOfRebuiltTexture);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineFontBindings);
