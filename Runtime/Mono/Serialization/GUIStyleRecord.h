#pragma once
// The native values behind the script classes RectOffset and GUIStyle, in their serialized forms,
// so that script fields of these types are written, read, described and remapped like the others.
// The immediate-mode GUI's GUIStyle (Runtime/IMGUI/GUIStyle.h) is this record with its drawing
// and measuring; the serializer copies only the record's part.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"
#include "Runtime/Objects/Shells/EngineClassShells.h"

struct RectOffset
{
    SInt32 left = 0;
    SInt32 right = 0;
    SInt32 top = 0;
    SInt32 bottom = 0;

    static const char* GetTypeString() { return "RectOffset"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};

template<>
struct SerializeTraits<RectOffset> : SerializeTraitsPlainStruct
{
    static const char* GetTypeString() { return "RectOffset"; }
    template<typename TransferFunction>
    static void Transfer(RectOffset& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// The class a style's background references, by name only: the texture classes sit above the
// scripting bridge, and the record needs no more of them than the field's type "PPtr<Texture2D>".
struct GUIStyleBackgroundClass
{
    static const char* GetClassStringStatic() { return "Texture2D"; }
};

// The class a style's font references, by name only: fonts belong to the text library, which sits
// above the scripting bridge, and the record needs no more of them than the field's type "PPtr<Font>".
struct GUIStyleFontClass
{
    static const char* GetClassStringStatic() { return "Font"; }
};

// One state of a style: its background and text colour.
struct GUIStyleState
{
    PPtr<GUIStyleBackgroundClass> background;
    ColorRGBA textColor{0.0F, 0.0F, 0.0F, 1.0F};

    static const char* GetTypeString() { return "GUIStyleState"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(background, "m_Background");
        transfer.TransferWithTypeCheckWaived(textColor, "m_TextColor");
    }
};

struct GUIStyleRecord
{
    enum
    {
        kStateCount = 8
    };

    CoreString name;
    GUIStyleState states[kStateCount];
    RectOffset border;
    RectOffset margin;
    RectOffset padding;
    RectOffset overflow;
    PPtr<GUIStyleFontClass> font;
    SInt32 fontSize = 0;
    SInt32 fontStyle = 0;
    SInt32 alignment = 0;
    bool wordWrap = false;
    // Off unless a style asks for it: labels and buttons also show text from outside (web services),
    // whose markup must not restyle or inflate the interface.
    bool richText = false;
    SInt32 textClipping = 0;
    SInt32 imagePosition = 0;
    Vector2f contentOffset;
    float fixedWidth = 0.0F;
    float fixedHeight = 0.0F;
    bool stretchWidth = true;
    bool stretchHeight = false;

    static const char* GetTypeString() { return "GUIStyle"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kStateNames[kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                             "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        for (int i = 0; i < kStateCount; ++i)
            transfer.TransferWithTypeCheckWaived(states[i], kStateNames[i]);
        transfer.TransferWithTypeCheckWaived(border, "m_Border");
        transfer.TransferWithTypeCheckWaived(margin, "m_Margin");
        transfer.TransferWithTypeCheckWaived(padding, "m_Padding");
        transfer.TransferWithTypeCheckWaived(overflow, "m_Overflow");
        transfer.Transfer(font, "m_Font");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(fontStyle, "m_FontStyle");
        transfer.Transfer(alignment, "m_Alignment");
        transfer.Transfer(wordWrap, "m_WordWrap");
        transfer.Transfer(richText, "m_RichText");
        transfer.Align();
        transfer.Transfer(textClipping, "m_TextClipping");
        transfer.Transfer(imagePosition, "m_ImagePosition");
        transfer.TransferWithTypeCheckWaived(contentOffset, "m_ContentOffset");
        transfer.Transfer(fixedWidth, "m_FixedWidth");
        transfer.Transfer(fixedHeight, "m_FixedHeight");
        transfer.Transfer(stretchWidth, "m_StretchWidth");
        transfer.Transfer(stretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};
