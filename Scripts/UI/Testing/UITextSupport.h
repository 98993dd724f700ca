#pragma once
// Fonts and sprites for the UI's tests: engine assets made for a test and destroyed with it, seen
// by the scripts through their wrappers.
//   UITextSupport::TestFonts fonts;
//   OrvexEngine::Font* font = fonts.Make(true, 16);   // dynamic, size 16, no face loaded
//   OrvexEngine::Sprite* sprite = fonts.MakeSprite("Pressed");

#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Renderers/Sprite.h"
#include "Runtime/Text/Font.h"
#include "Scripts/Engine/Renderers/Renderers.h"
#include "Scripts/Engine/Text/Fonts.h"

#include <vector>

namespace UITextSupport
{
class TestFonts
{
public:
    TestFonts() = default;
    TestFonts(const TestFonts&) = delete;
    TestFonts& operator=(const TestFonts&) = delete;
    ~TestFonts()
    {
        for (SInt32 instanceID : m_Made)
            if (Object* object = Object::IDToPointer(instanceID))
                DestroySingleObject(object);
    }

    TextRenderingPrivate::Font& MakeAsset(bool dynamic, int fontSize)
    {
        auto* font = static_cast<TextRenderingPrivate::Font*>(
            Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
        font->InitializeDefaults();
        font->SetConvertCase(dynamic ? TextRenderingPrivate::Font::kDynamicFont : 0);
        font->SetFontSize(fontSize);
        m_Made.push_back(font->GetInstanceID());
        return *font;
    }

    OrvexEngine::Font* Make(bool dynamic, int fontSize) { return Wrapper(MakeAsset(dynamic, fontSize)); }

    // An empty sprite asset's wrapper.
    OrvexEngine::Sprite* MakeSprite(const char* name)
    {
        auto* sprite = static_cast<Sprite*>(Object::Produce(ClassID(Sprite), 0, kMemBaseObject, kCreateObjectDefault));
        sprite->InitializeDefaults();
        sprite->SetName(name);
        m_Made.push_back(sprite->GetInstanceID());
        return static_cast<OrvexEngine::Sprite*>(GetScriptingWrapper(sprite));
    }

    static OrvexEngine::Font* Wrapper(TextRenderingPrivate::Font& font)
    {
        return static_cast<OrvexEngine::Font*>(GetScriptingWrapper(&font));
    }

private:
    std::vector<SInt32> m_Made;
};
} // namespace UITextSupport
