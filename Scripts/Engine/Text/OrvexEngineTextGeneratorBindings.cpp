/*
 * Keeps one native TextGeneratorData record per script generator and runs the text layout into it.
 * Init allocates the record, Populate fills it, the getters read it, and the list calls copy its
 * vertices, characters and lines into script lists as raw bytes. The record is freed by
 * Dispose_cpp, by a second Init or, for the finaliser, through ReleaseTextGeneratorRecord. Script
 * classes needed for new list arrays are looked up once and cached until the runtime clears its
 * caches.
 */
#include "Scripts/Engine/Text/OrvexEngineTextGeneratorBindings.h"

#include "Platform/Kestro/List.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Scripts/Engine/Text/TextGenerator.h"

#include <cstring>

// FillList copies elements with memcpy, so a script struct and its engine twin must agree byte for
// byte. These checks catch a difference in size only; a change in the order of the members has to
// be made on both sides by hand.
static_assert(sizeof(OrvexEngine::UIVertex) == sizeof(UIVertex), "script and engine vertices are copied as bytes");
static_assert(sizeof(OrvexEngine::UICharInfo) == sizeof(UICharInfo),
              "script and engine characters are copied as bytes");
static_assert(sizeof(OrvexEngine::UILineInfo) == sizeof(UILineInfo), "script and engine lines are copied as bytes");

namespace orvex_engine_text_generator_bindings
{
// The script classes the text module uses, looked up on first use and forgotten when the script
// runtime clears its class caches.
struct TextModuleScriptClasses
{
    ScriptingClassPtr textGenerator;
    ScriptingClassPtr uiCharInfo;
    ScriptingClassPtr uiLineInfo;
    ScriptingClassPtr uiVertex;
    ScriptingMethodPtr invokeTextureRebuilt;
};

// Null until the first lookup and again after a clear; read it through GetTextModuleScriptClasses,
// which fills it.
TextModuleScriptClasses* s_Classes = nullptr;

// The cache registration takes a fill and a clear callback; filling happens on first use instead,
// so this one does nothing.
void NoClassesToFill() {}

// Drops the cached classes when the runtime forgets its own, since the pointers would be stale
// afterwards. The next GetTextModuleScriptClasses call looks them up afresh.
void ClearTextModuleScriptClasses()
{
    ORVEX_DELETE(s_Classes, kMemFont);
    s_Classes = nullptr;
}

const TextModuleScriptClasses& GetTextModuleScriptClasses()
{
    if (s_Classes == nullptr)
    {
        // The callbacks stay registered across clears, while s_Classes is made anew after each
        // one, so registration needs its own flag. The flag takes the result of the call, so a
        // registration that returned false is tried again at the next fill.
        static bool s_Registered = false;
        if (!s_Registered)
            s_Registered = RegisterScriptingClassCacheCallbacks(&NoClassesToFill, &ClearTextModuleScriptClasses);
        s_Classes = ORVEX_NEW(TextModuleScriptClasses, kMemFont)();
        const char* const assembly = "OrvexEngine.dll";
        s_Classes->textGenerator = GetScriptingClassOrError(assembly, "OrvexEngine", "TextGenerator");
        s_Classes->uiCharInfo = GetScriptingClassOrError(assembly, "OrvexEngine", "UICharInfo");
        s_Classes->uiLineInfo = GetScriptingClassOrError(assembly, "OrvexEngine", "UILineInfo");
        s_Classes->uiVertex = GetScriptingClassOrError(assembly, "OrvexEngine", "UIVertex");
        s_Classes->invokeTextureRebuilt =
            GetScriptingMethodOrError(assembly, "OrvexEngine", "Font", "InvokeTextureRebuilt_Internal", 1);
    }
    return *s_Classes;
}

// The reference points into the record the generator owns, so it must not be used after a
// Dispose_cpp or a second Init on that generator.
TextGeneratorData& GetData(ScriptingObjectPtr self)
{
    return *ScriptingObjectGetNativeRecord<TextGeneratorData>(self);
}

void TextGenerator_Init(ScriptingObjectPtr self)
{
    ScriptingRecordWrapper* generator = static_cast<ScriptingRecordWrapper*>(RaiseNullReferenceIfNull(self));
    // A second Init does not leak the first record.
    ReleaseTextGeneratorRecord(generator->m_NativeRecord.m_Value);
    generator->m_NativeRecord.m_Value = ORVEX_NEW(TextGeneratorData, kMemFont)();
}

// Takes the record out of the generator and frees it; a generator without one passes null, which
// the release accepts.
void TextGenerator_Dispose_cpp(ScriptingObjectPtr self)
{
    ReleaseTextGeneratorRecord(TakeNativeRecord(self));
}

// Each channel max(c, 0), 255 above 1, else rounded to the nearest step.
ColorRGBA32 ToColorRGBA32(const OrvexEngine::Color& c)
{
    // For example 0.5 gives 127.5 + 0.5 = 128, 1.0 gives 255.5, cut to 255, and -0.2 gives 0. The
    // first test is written as a negation so that NaN, for which every comparison is false, also
    // ends as 0 and never reaches the cast.
    auto channel = [](float v) -> UInt8 {
        if (!(v > 0.0F))
            return 0;
        if (v > 1.0F)
            return 255;
        return UInt8(v * 255.0F + 0.5F);
    };
    return ColorRGBA32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// Lays the text out into the generator's record and returns whether the result is valid. The
// parameters must keep the order and types of TextGeneratorPopulateCall, the signature the script
// side calls through.
bool TextGenerator_Populate(OrvexEngine::TextGenerator* self, Kestro::String* text, OrvexEngine::Font* font,
                            OrvexEngine::Color& color, std::int32_t fontSize, float scaleFactor, float lineSpacing,
                            OrvexEngine::FontStyle style, bool richText, bool bestFit, std::int32_t minSize,
                            std::int32_t maxSize, std::int32_t verticalOverflow, std::int32_t horizontalOverflow,
                            bool updateBounds, OrvexEngine::TextAnchor anchor, float extentsX, float extentsY,
                            float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry)
{
    TextGeneratorData& data = GetData(self);
    // Kept in a local because the layout gets a pointer into it, which has to stay good until that
    // call returns.
    const std::string utf8 = ScriptingStringToUTF8(text);
    // A null font is passed on as null; a non-null wrapper whose engine font is gone raises
    // instead.
    TextRenderingPrivate::Font* engineFont =
        font != nullptr ? ScriptingReference<TextRenderingPrivate::Font>::GetNative(font) : nullptr;
    PopulateTextGeneratorData(data, utf8.c_str(), engineFont, ToColorRGBA32(color), fontSize, scaleFactor, lineSpacing,
                              UInt32(style), richText, bestFit, minSize, maxSize, verticalOverflow, horizontalOverflow,
                              updateBounds, int(anchor), Vector2f(extentsX, extentsY), Vector2f(pivotX, pivotY),
                              generateOutOfBounds, alignByGeometry);
    return GetData(self).valid;
}

// The rectangle starts at 0, 0 and has the laid-out extents as its width and height. Unlike the
// counts below, it is given whether or not the record is valid.
void TextGenerator_INTERNAL_get_rectExtents(ScriptingObjectPtr self, OrvexEngine::Rect& value)
{
    const TextGeneratorData& data = GetData(self);
    value = OrvexEngine::Rect{0.0F, 0.0F, data.extents.x, data.extents.y};
}

// An invalid layout counts as empty, whatever the record still holds; the character and line
// counts follow the same rule.
std::int32_t TextGenerator_get_vertexCount(ScriptingObjectPtr self)
{
    const TextGeneratorData& data = GetData(self);
    return data.valid ? data.vertexCount : 0;
}

std::int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    const TextGeneratorData& data = GetData(self);
    return data.valid ? std::int32_t(data.characters.size()) : 0;
}

std::int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    const TextGeneratorData& data = GetData(self);
    return data.valid ? std::int32_t(data.lines.size()) : 0;
}

// Copies the records into the list as bytes, through a new backing array when the list's is too
// short; the list's count becomes theirs and its version moves on, which is returned.
template<typename T>
std::int32_t FillList(ScriptingObjectPtr list, const dynamic_array<T>& records,
                      ScriptingClassPtr TextModuleScriptClasses::*elementClass)
{
    Kestro::ListObject* target = static_cast<Kestro::ListObject*>(list);
    const SInt32 count = SInt32(records.size());
    ScriptingArrayPtr items = target->GetItems();
    // The new array has exactly count slots: a list with room for 204 vertices asked to hold 400
    // gets an array of 400. A list that is large enough keeps its array, so repeated fills of
    // similar text allocate nothing.
    if (target->GetCapacity() < count)
    {
        items = ScriptingArrayNew(GetTextModuleScriptClasses().*elementClass, count);
        // Out of memory (the runtime logged it): the list stays as it was.
        if (items == nullptr)
            return target->GetVersion();
    }
    for (SInt32 i = 0; i < count; ++i)
        std::memcpy(ScriptingArrayElementAddress(items, i, SInt32(sizeof(T))), &records[size_t(i)], sizeof(T));
    // Set after the copy, so the list takes the array and the count together; with no records the
    // loop is skipped and the list becomes empty.
    target->SetItems(items, count);
    return target->GetVersion();
}

// Null is refused here because FillList uses the list without a check. The list must be one of
// UIVertex: its element type is not compared before bytes are copied into it. The two calls below
// work alike for their own types.
std::int32_t TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    return FillList(list, GetData(self).vertices, &TextModuleScriptClasses::uiVertex);
}

std::int32_t TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    return FillList(list, GetData(self).characters, &TextModuleScriptClasses::uiCharInfo);
}

std::int32_t TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    return FillList(list, GetData(self).lines, &TextModuleScriptClasses::uiLineInfo);
}
} // namespace orvex_engine_text_generator_bindings

// Accepts null, which a generator that was never initialised or already disposed may hand over.
// The memory label must be the one Init allocates with.
void ReleaseTextGeneratorRecord(void* record)
{
    if (record != nullptr)
        ORVEX_DELETE(static_cast<TextGeneratorData*>(record), kMemFont);
}

// The names must match those in TextGenerator.cpp up to the parameter list, which the script side
// adds and these leave out.
void RegisterOrvexEngineTextGeneratorBindings()
{
    using namespace orvex_engine_text_generator_bindings;
    RegisterInternalCall("OrvexEngine.TextGenerator::Init", &TextGenerator_Init);
    RegisterInternalCall("OrvexEngine.TextGenerator::Dispose_cpp", &TextGenerator_Dispose_cpp);
    RegisterInternalCall("OrvexEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &TextGenerator_Populate);
    RegisterInternalCall("OrvexEngine.TextGenerator::INTERNAL_get_rectExtents",
                         &TextGenerator_INTERNAL_get_rectExtents);
    RegisterInternalCall("OrvexEngine.TextGenerator::get_vertexCount", &TextGenerator_get_vertexCount);
    RegisterInternalCall("OrvexEngine.TextGenerator::get_characterCount", &TextGenerator_get_characterCount);
    RegisterInternalCall("OrvexEngine.TextGenerator::get_lineCount", &TextGenerator_get_lineCount);
    RegisterInternalCall("OrvexEngine.TextGenerator::GetVerticesInternal", &TextGenerator_GetVerticesInternal);
    RegisterInternalCall("OrvexEngine.TextGenerator::GetCharactersInternal", &TextGenerator_GetCharactersInternal);
    RegisterInternalCall("OrvexEngine.TextGenerator::GetLinesInternal", &TextGenerator_GetLinesInternal);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineTextGeneratorBindings);
