#pragma once
// Automatic layout of the script GUI. A layout item asks for a rect (minimum and maximum width and
// height, stretch weights); groups stack their items vertically or horizontally and place them in
// four passes, always in this order on a root: widths (children first), horizontal placement
// (parents first), heights, vertical placement, so a word-wrapped item's height follows the width
// it was given. GUILayoutUtility records one tree per OnGUI owner (and per window) during the
// layout event, lays it out at the end of that event and replays it during the next one: each
// control then receives the rect computed for it. GUILayout holds the calls OnGUI code makes.
//
//   GUILayout::BeginArea(Rect{10, 10, 300, 40});
//   GUILayout::BeginHorizontal(nullptr);
//   if (GUILayout::Button(Kestro::String::New("Zoom in"), nullptr)) ...
//   GUILayout::EndHorizontal();
//   GUILayout::EndArea();

#include "Scripts/Engine/IMGUI/IMGUIScriptClasses.h"

namespace OrvexEngine
{
// One layout option: a kind and its boxed value (a float for kinds 0 to 5, an int32 for 6, 7 and 13).
struct GUILayoutConstraint : Kestro::Object
{
    enum Kind : std::int32_t
    {
        FixedWidth = 0,
        FixedHeight = 1,
        MinWidth = 2,
        MaxWidth = 3,
        MinHeight = 4,
        MaxHeight = 5,
        StretchWidth = 6,
        StretchHeight = 7,
        Spacing = 13,
    };

    std::int32_t m_Kind;
    Kestro::Object* m_Value;

    static GUILayoutConstraint* New(std::int32_t kind, float value);
    static GUILayoutConstraint* NewInt(std::int32_t kind, std::int32_t value);
    // The value as its kind has it; System.InvalidCastException for a box of another type.
    float FloatValue();
    std::int32_t IntValue();
};

typedef Kestro::ArrayRef<GUILayoutConstraint*> GUILayoutConstraints;

struct GUILayoutItem : Kestro::Object
{
    float m_MinWidth, m_MaxWidth, m_MinHeight, m_MaxHeight;
    Rect m_Rect;
    std::int32_t m_StretchWidth, m_StretchHeight;
    GUIStyle* m_Style;

    void Ctor(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style);
    void CtorWithConstraints(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                             GUILayoutConstraints constraints);
    static GUILayoutItem* New(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle* style,
                              GUILayoutConstraints constraints = nullptr);

    GUIStyle* get_style() { return m_Style; }
    void set_style(GUIStyle* style);
    bool IsSpacer();

    virtual RectOffset* GetMargin();
    virtual void MeasureWidth() {}
    virtual void MeasureHeight() {}
    virtual void PlaceHorizontally(float x, float width);
    virtual void PlaceVertically(float y, float height);
    virtual void ApplyStyle(GUIStyle* style);
    virtual void ApplyConstraints(GUILayoutConstraints constraints);
    virtual Kestro::String* ToString();

    // The rect handed out while recording, after the event was used and on errors.
    static Rect PlaceholderRect() { return Rect{0, 0, 1, 1}; }
    static std::int32_t s_Indent;
};

struct GUILayoutItemGroup : GUILayoutItem
{
    Kestro::ListRef<GUILayoutItem*> m_Items;
    bool m_Vertical;
    bool m_ResetOrigin;
    float m_Spacing;
    bool m_WindowLayout;
    std::int32_t m_WindowID;
    std::int32_t m_Cursor;
    std::int32_t m_StretchCountX;
    std::int32_t m_StretchCountY;
    bool m_HeightOptionSet;
    bool m_WidthOptionSet;
    float m_ContentMinWidth, m_ContentMaxWidth, m_ContentMinHeight, m_ContentMaxHeight;
    RectOffset* m_OwnMargin;

    void Ctor();
    static GUILayoutItemGroup* New();

    RectOffset* GetMargin() override { return m_OwnMargin; }
    void ApplyStyle(GUIStyle* style) override;
    void ApplyConstraints(GUILayoutConstraints constraints) override;
    void MeasureWidth() override;
    void MeasureHeight() override;
    void PlaceHorizontally(float x, float width) override;
    void PlaceVertically(float y, float height) override;
    Kestro::String* ToString() override;

    void RewindCursor() { m_Cursor = 0; }
    // The next recorded item; System.ArgumentException past the end.
    GUILayoutItem* NextItem();
    // The rect of the item replayed last; logs and answers the placeholder rect when there is none.
    Rect LastItemRect();
    void Add(GUILayoutItem* item) { m_Items.Add(item); }

private:
    void Measure(bool widthAxis);
    void Place(bool widthAxis, float position, float size);
};

// An item whose height follows its width: the style's text height at the width it was given.
struct GUILayoutWordWrapItem : GUILayoutItem
{
    GUIContent* m_Content;
    float m_ForcedMinHeight;
    float m_ForcedMaxHeight;

    void Ctor(GUIStyle* style, GUIContent* content, GUILayoutConstraints constraints);
    void MeasureWidth() override;
    void MeasureHeight() override;
};

// A group that may scroll: a scrolling axis reports at most 32 points of minimum size, and the
// group shows the rest behind bars.
struct GUILayoutScrollGroup : GUILayoutItemGroup
{
    float m_NaturalMinWidth, m_NaturalMaxWidth, m_NaturalMinHeight, m_NaturalMaxHeight;
    float m_ViewWidth, m_ViewHeight;
    bool m_ScrollsHorizontally, m_ScrollsVertically;
    bool m_HasHorizontalBar, m_HasVerticalBar;
    GUIStyle* m_HorizontalBarStyle;
    GUIStyle* m_VerticalBarStyle;

    void Ctor();
    void MeasureWidth() override;
    void PlaceHorizontally(float x, float width) override;
    void MeasureHeight() override;
    void PlaceVertically(float y, float height) override;
};

// The tree of one OnGUI owner or window.
struct GUILayoutCache : Kestro::Object
{
    std::int32_t m_ID;
    GUILayoutItemGroup* m_TopGroup;
    Kestro::ListRef<GUILayoutItemGroup*> m_GroupStack;
    GUILayoutItemGroup* m_AreaGroup;

    void Ctor(std::int32_t id);
    void CopyFrom(GUILayoutCache* other);
};

struct GUILayoutUtility : Kestro::Object
{
    static GUILayoutCache* SelectCache(std::int32_t id, bool isWindow);
    static void BeginLayout(std::int32_t id);
    static void BeginWindowLayout(std::int32_t windowID, GUIStyle* style, GUILayoutConstraints constraints);
    static Rect GetRect(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints);
    static Rect GetLastRect();
    // A group of the class (GUILayoutItemGroup or a class derived from it).
    static GUILayoutItemGroup* OpenGroup(GUIStyle* style, GUILayoutConstraints constraints, Kestro::Class* groupType);
    static void CloseGroup();
    static GUILayoutItemGroup* OpenArea(GUIStyle* style, Kestro::Class* groupType);
    static GUILayoutItemGroup* CreateGroupOfType(Kestro::Class* groupType);
    // Pops the open group; System.InvalidOperationException when none is open.
    static void PopGroup();
    static void LayoutWithinScreen();
    static void LayoutFullScreen();
    static void LayoutAreas(GUILayoutItemGroup* areas);
    static void LayoutGroupAlone(GUILayoutItemGroup* group);
    static GUIStyle* get_spacerStyle();
    static Rect Internal_GetWindowRect(std::int32_t windowID);
    static void Internal_MoveWindow(std::int32_t windowID, Rect rect);

    static GUILayoutCache* get_activeCache();

    static Kestro::ListRef<GUILayoutCache*> s_LayoutCaches;
    static Kestro::ListRef<GUILayoutCache*> s_WindowCaches;
    static GUILayoutCache* s_ActiveCache;
    static GUIStyle* s_SpacerStyle;
};

struct GUILayout : Kestro::Object
{
    static void Label(Kestro::String* text, GUILayoutConstraints constraints);
    static void Label(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints);
    static bool Button(Kestro::String* text, GUILayoutConstraints constraints);
    static bool Button(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints);
    static bool RepeatButton(Kestro::String* text, GUILayoutConstraints constraints);
    static bool RepeatButton(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints);
    static void BeginHorizontal(GUILayoutConstraints constraints);
    static void BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints);
    static void EndHorizontal();
    static void BeginVertical(GUILayoutConstraints constraints);
    static void BeginVertical(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints);
    static void EndVertical();
    static void BeginArea(Rect screenRect);
    static void BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style);
    static void EndArea();
    static GUILayoutConstraint* Width(float width);
    static GUILayoutConstraint* Height(float height);
    static GUILayoutConstraint* ExpandHeight(bool expand);
};
} // namespace OrvexEngine
