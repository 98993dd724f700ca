#pragma once
// Test support of the text library: a device that keeps what dynamic fonts upload into their
// glyph textures, a system-font lookup the test scripts (which families exist, and every question
// asked), and a fixture that makes dynamic fonts from font files and cleans up after them.
//
//   struct MyTest : FontTest {};
//   TEST_F(MyTest, Something)
//   {
//       Font& font = NewDynamicFont(TestFontPath("OrvexTestSans.ttf"), {"Orvex Test Sans"});
//       font.RequestCharacters(codes, 1, 0, 1.0F, 0, nullptr);
//       EXPECT_EQ(255, device.PixelAt(font, x, y));
//   }
//
// The small test fonts (TestData/, made by TestData/make_test_fonts.py) have rectangle glyphs of
// known pixel sizes at 16 pixels per em: 'A' 20 x 10, 'B' 10 x 12, 'C' 4 x 4, and a space.

#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/SystemFontIndex.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

inline std::string TestFontPath(const char* name)
{
    return std::string(ORVEX_TEXT_TEST_DATA) + "/" + name;
}

inline std::vector<UInt8> ReadTestFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<UInt8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Records the sub-rectangle uploads and whole-texture uploads of glyph textures, and keeps the
// pixels the sub-rectangles wrote (the whole-texture zero fill sets a texture's size).
class FontTextureDevice : public GfxDeviceNull
{
public:
    struct SubUpload
    {
        TextureID texture;
        int x, y, width, height, format;
        std::vector<UInt8> pixels;
    };
    struct Image
    {
        int width = 0;
        int height = 0;
        std::vector<UInt8> pixels;
    };

    void UploadTextureSubData2D(TextureID texture, const UInt8* data, size_t dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override
    {
        subUploads.push_back(
            SubUpload{texture, x, y, width, height, format, std::vector<UInt8>(data, data + dataSize)});
        Image& image = images[texture];
        // A fill of the whole texture (a glyph at the origin is smaller) gives it its size.
        if (x == 0 && y == 0 && size_t(width) * size_t(height) >= size_t(image.width) * size_t(image.height) &&
            (width != image.width || height != image.height))
            image = Image{width, height, std::vector<UInt8>(size_t(width) * size_t(height), 0)};
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                if (x + column >= image.width || y + row >= image.height)
                    ADD_FAILURE() << "an upload outside the texture at " << x + column << "," << y + row;
                else
                    image.pixels[size_t(y + row) * image.width + x + column] = data[size_t(row) * width + column];
            }
    }
    bool UploadTexture2D(TextureID texture, int dimension, const UInt8* data, size_t dataSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int usage, int colorSpace) override
    {
        ++wholeUploads;
        return GfxDeviceNull::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                              uploadFlags, usage, colorSpace);
    }

    // A pixel of the texture as the uploads left it.
    int PixelAt(TextureID texture, int x, int y)
    {
        const Image& image = images[texture];
        return x < image.width && y < image.height ? image.pixels[size_t(y) * image.width + x] : -1;
    }

    std::vector<SubUpload> subUploads;
    std::map<TextureID, Image> images;
    int wholeUploads = 0;
};

// The system's fonts as a test scripts them: family (and bold, italic) to a file, a family the
// file itself names, and the questions asked in order.
class ScriptedSystemFonts
{
public:
    struct Answer
    {
        std::string path;
        std::string family; // the family the answer claims
        bool bold = false;
        bool italic = false;
    };

    // The index starts empty while this script is in force, and again after it.
    ScriptedSystemFonts() : m_Previous(SetSystemFontLookup(&Lookup)), m_PreviousScript(s_Current)
    {
        s_Current = this;
        DestroySystemFontIndex();
    }
    ~ScriptedSystemFonts()
    {
        DestroySystemFontIndex();
        SetSystemFontLookup(m_Previous);
        s_Current = m_PreviousScript;
    }
    ScriptedSystemFonts(const ScriptedSystemFonts&) = delete;
    ScriptedSystemFonts& operator=(const ScriptedSystemFonts&) = delete;

    // Requests for the family (any style unless given) answer with the file.
    void Add(const std::string& requested, const Answer& answer, int style = -1)
    {
        m_Answers[{requested, style}] = answer;
    }

    // The requests, as "family" with " bold" and " italic" added.
    std::vector<std::string> questions;

private:
    static SystemFontInfo Lookup(const char* family, bool bold, bool italic)
    {
        ScriptedSystemFonts& self = *s_Current;
        self.questions.push_back(std::string(family) + (bold ? " bold" : "") + (italic ? " italic" : ""));
        const int style = (bold ? 1 : 0) | (italic ? 2 : 0);
        auto found = self.m_Answers.find({family, style});
        if (found == self.m_Answers.end())
            found = self.m_Answers.find({family, -1});
        SystemFontInfo info;
        if (found == self.m_Answers.end())
            return info;
        info.path = found->second.path.c_str();
        info.familyName = found->second.family.c_str();
        info.name = info.familyName;
        info.bold = found->second.bold;
        info.italic = found->second.italic;
        return info;
    }

    static inline ScriptedSystemFonts* s_Current = nullptr;
    std::map<std::pair<std::string, int>, Answer> m_Answers;
    SystemFontLookupFunction m_Previous;
    ScriptedSystemFonts* m_PreviousScript;
};

// A recording device published as the current one with the capabilities a test sets, the system
// fonts scripted (none unless the test adds them), and every object made through the fixture
// destroyed afterwards. The object model must be started for the program: each test file asks for
// it at file scope,
//   const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();
class FontTest : public ::testing::Test
{
protected:
    FontTest() : m_Current(&device)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureSize = 8192;
        caps.npotSupport = 2;
        caps.updateDynamicFontsOnCPU = false;
    }
    ~FontTest() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectByInstanceID(*it);
    }

    // A dynamic font at the size with its own glyph texture: the file's bytes embedded (none for an
    // empty path), its names, set up as a loaded font is.
    TextRenderingPrivate::Font& NewDynamicFont(const std::string& fontFile, std::initializer_list<const char*> names,
                                               int fontSize = 16)
    {
        TextRenderingPrivate::Font& font = NewFont("font");
        font.SetConvertCase(TextRenderingPrivate::Font::kDynamicFont);
        font.SetFontSize(fontSize);
        for (const char* name : names)
            font.GetFontNames().emplace_back(name);
        if (!fontFile.empty())
        {
            const std::vector<UInt8> bytes = ReadTestFile(fontFile);
            EXPECT_FALSE(bytes.empty()) << fontFile;
            font.SetFontData(bytes.data(), bytes.size());
        }
        font.SetTexture(&NewObject<Texture2D>("font texture"));
        font.PostLoad(kPostLoadCreatedFromCode);
        return font;
    }

    TextRenderingPrivate::Font& NewFont(const char* name) { return NewObject<TextRenderingPrivate::Font>(name); }

    template<typename T>
    T& NewObject(const char* name)
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        object->InitializeDefaults();
        object->SetName(name);
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }

    // The font's glyph texture as the device holds it.
    int PixelAt(TextRenderingPrivate::Font& font, int x, int y)
    {
        return device.PixelAt(font.GetTexture()->GetTextureID(), x, y);
    }

    FontTextureDevice device;
    ScriptedSystemFonts systemFonts;

private:
    ScopedGraphicsCaps m_Caps;
    ScopedCurrentGfxDevice m_Current;
    std::vector<SInt32> m_Objects;
};
