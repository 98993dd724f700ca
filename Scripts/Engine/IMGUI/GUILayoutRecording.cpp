// Recording and replay of layout trees (GUILayoutUtility), the layout calls of OnGUI code
// (GUILayout) and the engine's default skin.
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"
#include "Scripts/Engine/IMGUI/GUILayoutScript.h"

#include <algorithm>
#include <string>

namespace OrvexEngine
{
namespace GUILayoutRecordingDetail
{
// Builds a tree of groups and items during the layout event and hands out the rectangles computed
// for it in later events. SelectCache picks the cache for an id and copies its references into one
// shared active cache, through which the opening, closing and rectangle calls work. GUILayout's
// wrappers open groups or request rectangles there and then draw with GUI. LayoutWithinScreen or
// LayoutFullScreen turns the recorded sizes into positions, so one of them has to run between
// recording and replay. Because replay goes by position, code must make the same layout calls in
// the same order in both passes.
template<typename T>
T* NewScriptObject()
{
    // This only allocates; the callers here run Ctor on the result before using it.
    return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
}

// With no current event the answer is Ignore, which is neither Layout nor Used, so callers then
// take their replay branch.
std::int32_t CurrentType()
{
    Event* current = Event::get_current();
    return current != nullptr ? current->get_type() : EventType::Ignore;
}

// Linear search returning the first match; SelectCache adds an entry only after this returns null,
// which keeps ids unique within each list.
GUILayoutCache* FindCache(Kestro::ListRef<GUILayoutCache*> caches, std::int32_t id)
{
    for (GUILayoutCache* cache : caches)
        if (cache->m_ID == id)
            return cache;
    return nullptr;
}

// Creates the class data on first use. The active cache doubles as the "already done" mark.
void EnsureClassData()
{
    if (GUILayoutUtility::s_ActiveCache != nullptr)
        return;
    GUILayoutUtility::s_LayoutCaches = Kestro::ListRef<GUILayoutCache*>::New();
    GUILayoutUtility::s_WindowCaches = Kestro::ListRef<GUILayoutCache*>::New();
    GUILayoutCache* active = NewScriptObject<GUILayoutCache>();
    active->Ctor(-1);
    // Assigned last, so a non-null active cache implies that both cache lists exist.
    GUILayoutUtility::s_ActiveCache = active;
}

// The screen in GUI points, as the screen's script face reports it.
Vector2 ScreenSizeInPoints()
{
    // The two call objects are function statics, so each is constructed once, on the first call,
    // and reused afterwards.
    static Kestro::InternalCall<std::int32_t()> s_Width("OrvexEngine.Screen::get_width()");
    static Kestro::InternalCall<std::int32_t()> s_Height("OrvexEngine.Screen::get_height()");
    const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
    // Pixels divided by the scale: a 1920 pixel wide screen at 2 pixels per point is 960 points
    // wide.
    return Vector2{static_cast<float>(s_Width()) / pixelsPerPoint, static_cast<float>(s_Height()) / pixelsPerPoint};
}

// The lower bound is tested first, which matters if the bounds cross: with low 10 and high 8, a
// value of 5 gives 10, but a value of 12 gives 8.
float ClampBetween(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// Marked noreturn because OpenGroupIn goes straight on to a static_cast that is valid only if this
// check passed.
[[noreturn]] void RaiseMismatchedGroup()
{
    Kestro::Raise<Kestro::ArgumentException>(
        "A layout group was opened where the layout event recorded a control: the calls differ between events "
        "(event " +
        EventType::Name(CurrentType())->ToUTF8() + ").");
}
} // namespace GUILayoutRecordingDetail

// --- Caches ---------------------------------------------------------------------------------------------

void GUILayoutCache::Ctor(std::int32_t id)
{
    m_ID = id;
    m_TopGroup = GUILayoutItemGroup::New();
    m_GroupStack = Kestro::ListRef<GUILayoutItemGroup*>::New();
    // The root lies at the bottom of the stack, so closing an outermost group still leaves a group
    // to return to.
    m_GroupStack.Add(m_TopGroup);
    m_AreaGroup = GUILayoutItemGroup::New();
}

// Copies references, not trees: afterwards both caches work on the same groups. m_ID is left out,
// so the active cache keeps its own -1.
void GUILayoutCache::CopyFrom(GUILayoutCache* other)
{
    m_TopGroup = other->m_TopGroup;
    m_GroupStack = other->m_GroupStack;
    m_AreaGroup = other->m_AreaGroup;
}

// --- GUILayoutUtility -----------------------------------------------------------------------------------

Kestro::ListRef<GUILayoutCache*> GUILayoutUtility::s_LayoutCaches;
Kestro::ListRef<GUILayoutCache*> GUILayoutUtility::s_WindowCaches;
GUILayoutCache* GUILayoutUtility::s_ActiveCache = nullptr;
GUIStyle* GUILayoutUtility::s_SpacerStyle = nullptr;

// Entry point for code that may run before any SelectCache call; it creates the class data first,
// so the result is not null.
GUILayoutCache* GUILayoutUtility::get_activeCache()
{
    GUILayoutRecordingDetail::EnsureClassData();
    return s_ActiveCache;
}

// Makes the cache for an id current and returns the stored one, which BeginCache needs in order to
// update both it and the active cache. Windows and other layouts have separate lists, so window 3
// and layout 3 do not share a tree.
GUILayoutCache* GUILayoutUtility::SelectCache(std::int32_t id, bool isWindow)
{
    using namespace GUILayoutRecordingDetail;
    EnsureClassData();
    Kestro::ListRef<GUILayoutCache*> caches = isWindow ? s_WindowCaches : s_LayoutCaches;
    GUILayoutCache* cache = FindCache(caches, id);
    if (cache == nullptr)
    {
        cache = NewScriptObject<GUILayoutCache>();
        cache->Ctor(id);
        // Relies on ListRef copies referring to the same list; the next FindCache call has to see
        // this entry.
        caches.Add(cache);
    }
    s_ActiveCache->CopyFrom(cache);
    return cache;
}

namespace GUILayoutRecordingDetail
{
// A new root and area group for the cache (layout event), or the cache's recorded ones.
void BeginCache(GUILayoutCache* cache, GUIStyle* style, GUILayoutConstraints constraints, std::int32_t windowID)
{
    GUILayoutCache* active = GUILayoutUtility::s_ActiveCache;
    if (CurrentType() != EventType::Layout)
    {
        // Replay starts again at the root: opening and closing groups moves only the active
        // cache's m_TopGroup, so the stored cache still points at the root recorded in the layout
        // event.
        active->CopyFrom(cache);
        return;
    }
    GUILayoutItemGroup* root = GUILayoutItemGroup::New();
    // An id of -1 means the root belongs to no window. It then keeps the style it was created
    // with, and the style and constraints arguments are not used.
    if (windowID != -1)
    {
        root->set_style(style);
        root->m_WindowID = windowID;
        if (constraints)
            root->ApplyConstraints(constraints);
    }
    // Stored and active cache must receive the same root, because later events fetch it from the
    // stored cache while recording adds to it through the active one.
    cache->m_TopGroup = active->m_TopGroup = root;
    // The stack is reset only here, in the layout event. Groups left open in another event would
    // stay on it until then.
    cache->m_GroupStack.Clear();
    cache->m_GroupStack.Add(root);
    active->m_GroupStack = cache->m_GroupStack;
    GUILayoutItemGroup* areas = GUILayoutItemGroup::New();
    // Areas are kept in a group of their own, outside the root, so they take no part in the root's
    // measuring.
    cache->m_AreaGroup = active->m_AreaGroup = areas;
}
} // namespace GUILayoutRecordingDetail

void GUILayoutUtility::BeginLayout(std::int32_t id)
{
    GUILayoutCache* cache = SelectCache(id, false);
    GUILayoutRecordingDetail::BeginCache(cache, nullptr, nullptr, -1);
}

void GUILayoutUtility::BeginWindowLayout(std::int32_t windowID, GUIStyle* style, GUILayoutConstraints constraints)
{
    GUILayoutCache* cache = SelectCache(windowID, true);
    // A null style is replaced here because BeginCache passes the style on to the window's root
    // unchecked.
    GUILayoutRecordingDetail::BeginCache(cache, style != nullptr ? style : GUIStyle::get_none(), constraints, windowID);
}

// In the layout event this records an item and returns a placeholder; in other events except Used
// it returns the rectangle of the next recorded item. Callers must not treat the layout event's
// result as a position.
Rect GUILayoutUtility::GetRect(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints)
{
    using namespace GUILayoutRecordingDetail;
    GUIUtility::RequireOnGUI();
    GUILayoutCache* active = get_activeCache();
    const std::int32_t type = CurrentType();
    if (type == EventType::Layout)
    {
        if (style->get_heightDependsOnWidth())
        {
            // The height of such content is unknown until its width is settled, so the item takes
            // the content itself rather than a size measured now.
            GUILayoutWordWrapItem* item = NewScriptObject<GUILayoutWordWrapItem>();
            item->Ctor(style, content, constraints);
            active->m_TopGroup->Add(item);
        }
        else
        {
            // An axis stays 0 when no maximum is given for it. If a kind occurs twice the last one
            // wins: MaxWidth 120 followed by MaxWidth 80 leaves x at 80. Other kinds reach the
            // item through the constraints argument below.
            Vector2 limits{0, 0};
            if (constraints)
            {
                for (std::int32_t i = 0; i < constraints.Length(); ++i)
                {
                    GUILayoutConstraint* constraint = constraints.GetAt(i);
                    if (constraint == nullptr)
                        continue;
                    if (constraint->m_Kind == GUILayoutConstraint::MaxWidth)
                        limits.x = constraint->FloatValue();
                    else if (constraint->m_Kind == GUILayoutConstraint::MaxHeight)
                        limits.y = constraint->FloatValue();
                }
            }
            const Vector2 size = style->CalcSizeWithConstraints(content, limits);
            // Minimum and maximum start out equal: content measuring 50 by 20 is recorded as 50,
            // 50, 20, 20.
            active->m_TopGroup->Add(GUILayoutItem::New(size.x, size.x, size.y, size.y, style, constraints));
        }
        return GUILayoutItem::PlaceholderRect();
    }
    // A used event returns before NextItem, so it does not consume a recorded item.
    if (type == EventType::Used)
        return GUILayoutItem::PlaceholderRect();
    // Taken from the innermost open group. An extra or skipped call in this event shifts every
    // later rectangle in that group.
    return active->m_TopGroup->NextItem()->m_Rect;
}

Rect GUILayoutUtility::GetLastRect()
{
    const std::int32_t type = GUILayoutRecordingDetail::CurrentType();
    if (type == EventType::Layout || type == EventType::Used)
        return GUILayoutItem::PlaceholderRect();
    return get_activeCache()->m_TopGroup->LastItemRect();
}

// Creates a group of a class known only at run time. The class is checked first, since the result
// is cast to GUILayoutItemGroup without a further test.
GUILayoutItemGroup* GUILayoutUtility::CreateGroupOfType(Kestro::Class* groupType)
{
    Kestro::Class* groupClass = Kestro::ClassOf<GUILayoutItemGroup*>();
    bool derived = false;
    // Walks up the base classes until GUILayoutItemGroup is found. A null groupType skips the loop
    // and is rejected by the check below.
    for (Kestro::Class* klass = groupType; klass != nullptr && !derived; klass = klass->GetParent())
        derived = klass == groupClass;
    if (!derived)
        Kestro::Raise<Kestro::ArgumentException>("A layout group must be a GUILayoutItemGroup or derive from it.");
    Kestro::Object* group = Kestro::Object::New(groupType);
    Kestro::Exception* exception = nullptr;
    Kestro::RunDefaultConstructor(group, &exception);
    if (exception != nullptr)
        throw Kestro::ScriptException(exception);
    // Reached only when the constructor finished without an exception, so a half-built group is
    // not returned.
    return static_cast<GUILayoutItemGroup*>(group);
}

namespace GUILayoutRecordingDetail
{
// Shared by OpenGroup and OpenArea, which differ only in the parent they pass. Recording adds a
// new group to the parent; replay takes the parent's next recorded item, which must itself be a
// group.
GUILayoutItemGroup* OpenGroupIn(GUILayoutItemGroup* parent, GUIStyle* style, GUILayoutConstraints constraints,
                                Kestro::Class* groupType)
{
    GUILayoutCache* active = GUILayoutUtility::s_ActiveCache;
    GUILayoutItemGroup* group = nullptr;
    const std::int32_t type = CurrentType();
    // A used event also gets a new group, so the caller has a valid object to fill in and
    // CloseGroup has an entry to remove.
    if (type == EventType::Layout || type == EventType::Used)
    {
        group = GUILayoutUtility::CreateGroupOfType(groupType);
        group->set_style(style != nullptr ? style : GUIStyle::get_none());
        if (constraints)
            group->ApplyConstraints(constraints);
        parent->Add(group);
    }
    else
    {
        GUILayoutItem* next = parent->NextItem();
        if (!next->IsInstanceOf(Kestro::ClassOf<GUILayoutItemGroup*>()))
            RaiseMismatchedGroup();
        group = static_cast<GUILayoutItemGroup*>(next);
        // Without the rewind, a second replay of the same tree would carry on where the previous
        // one stopped inside this group.
        group->RewindCursor();
    }
    // Stack and m_TopGroup change together: the last stack entry is the group that receives the
    // next items.
    active->m_GroupStack.Add(group);
    active->m_TopGroup = group;
    return group;
}
} // namespace GUILayoutRecordingDetail

GUILayoutItemGroup* GUILayoutUtility::OpenGroup(GUIStyle* style, GUILayoutConstraints constraints,
                                                Kestro::Class* groupType)
{
    GUILayoutCache* active = get_activeCache();
    return GUILayoutRecordingDetail::OpenGroupIn(active->m_TopGroup, style, constraints, groupType);
}

GUILayoutItemGroup* GUILayoutUtility::OpenArea(GUIStyle* style, Kestro::Class* groupType)
{
    GUILayoutCache* active = get_activeCache();
    // Only the parent is the area group. The area itself goes on the ordinary stack, so items
    // requested after this call land in it.
    return GUILayoutRecordingDetail::OpenGroupIn(active->m_AreaGroup, style, nullptr, groupType);
}

// Returns to the enclosing group. With root and A on the stack, A is removed and root becomes the
// top group again.
void GUILayoutUtility::PopGroup()
{
    GUILayoutCache* active = get_activeCache();
    Kestro::ListRef<GUILayoutItemGroup*> stack = active->m_GroupStack;
    if (stack.Count() == 0)
        Kestro::Raise<Kestro::InvalidOperationException>("Stack empty.");
    stack.RemoveAt(stack.Count() - 1);
    // Raised when the entry just removed was the last one, meaning there were more closes than
    // opens. The root is already off the stack by then.
    if (stack.Count() == 0)
        Kestro::Raise<Kestro::InvalidOperationException>("Stack empty.");
    active->m_TopGroup = stack.GetAt(stack.Count() - 1);
}

void GUILayoutUtility::CloseGroup()
{
    PopGroup();
}

// Sizes the recorded tree without letting a plain root grow beyond its own maximum. Run it after
// all groups are closed, because it takes the current m_TopGroup to be the root.
void GUILayoutUtility::LayoutWithinScreen()
{
    GUILayoutCache* active = get_activeCache();
    GUILayoutItemGroup* root = active->m_TopGroup;
    if (root->m_WindowID == -1)
    {
        const Vector2 screen = GUILayoutRecordingDetail::ScreenSizeInPoints();
        root->MeasureWidth();
        // Widths are placed before heights are measured, since wrapped items need their final
        // width to know their height. On a screen 800 points wide, a root with a maximum of 300
        // gets 300.
        root->PlaceHorizontally(0, std::min(screen.x, root->m_MaxWidth));
        root->MeasureHeight();
        root->PlaceVertically(0, std::min(screen.y, root->m_MaxHeight));
    }
    else
    {
        LayoutGroupAlone(root);
    }
    LayoutAreas(active->m_AreaGroup);
}

// Unlike LayoutWithinScreen, gives the root the whole screen even if its maximum is smaller, and
// does not look at m_WindowID.
void GUILayoutUtility::LayoutFullScreen()
{
    GUILayoutCache* active = get_activeCache();
    GUILayoutItemGroup* root = active->m_TopGroup;
    const Vector2 screen = GUILayoutRecordingDetail::ScreenSizeInPoints();
    root->MeasureWidth();
    root->PlaceHorizontally(0, screen.x);
    root->MeasureHeight();
    root->PlaceVertically(0, screen.y);
    LayoutAreas(active->m_AreaGroup);
}

void GUILayoutUtility::LayoutAreas(GUILayoutItemGroup* areas)
{
    for (GUILayoutItem* item : areas->m_Items)
    {
        // The area list is typed as plain items, so each one is checked before the downcast.
        if (!item->IsInstanceOf(Kestro::ClassOf<GUILayoutItemGroup*>()))
            Kestro::Raise<Kestro::InvalidCastException>("Specified cast is not valid.");
        LayoutGroupAlone(static_cast<GUILayoutItemGroup*>(item));
    }
    // Areas are replayed in the order they were recorded, so the cursor goes back to the first one
    // once all are placed.
    areas->RewindCursor();
}

// Lays out a group independently of any parent: an area within the limits it was given, or a
// window around its current rectangle.
void GUILayoutUtility::LayoutGroupAlone(GUILayoutItemGroup* group)
{
    using GUILayoutRecordingDetail::ClampBetween;
    if (!group->m_WindowLayout)
    {
        // Read before MeasureWidth, which replaces these fields with sizes derived from the
        // content. For an area 300 wide whose content measures 450, the clamp gives 300.
        const float minWidth = group->m_MinWidth, maxWidth = group->m_MaxWidth;
        group->MeasureWidth();
        group->PlaceHorizontally(group->m_Rect.m_XMin, ClampBetween(group->m_MaxWidth, minWidth, maxWidth));
        // The same applies to the heights: the given limits have to be saved before MeasureHeight.
        const float minHeight = group->m_MinHeight, maxHeight = group->m_MaxHeight;
        group->MeasureHeight();
        group->PlaceVertically(group->m_Rect.m_YMin, ClampBetween(group->m_MaxHeight, minHeight, maxHeight));
        return;
    }
    group->MeasureWidth();
    const Rect window = Internal_GetWindowRect(group->m_WindowID);
    // Here the measured limits bound the window's present size: a window 100 wide whose content
    // needs at least 150 is widened to 150.
    group->PlaceHorizontally(window.m_XMin, ClampBetween(window.m_Width, group->m_MinWidth, group->m_MaxWidth));
    group->MeasureHeight();
    group->PlaceVertically(window.m_YMin, ClampBetween(window.m_Height, group->m_MinHeight, group->m_MaxHeight));
    // Passes the computed rectangle back, so that the window itself follows the layout.
    Internal_MoveWindow(group->m_WindowID, group->m_Rect);
}

GUIStyle* GUILayoutUtility::get_spacerStyle()
{
    if (s_SpacerStyle == nullptr)
    {
        GUIStyle* spacer = GUILayoutRecordingDetail::NewScriptObject<GUIStyle>();
        spacer->Ctor();
        s_SpacerStyle = spacer;
    }
    // Set on every call, not just at creation, because the style is shared and a caller may have
    // changed it.
    s_SpacerStyle->set_stretchWidth(false);
    return s_SpacerStyle;
}

Rect GUILayoutUtility::Internal_GetWindowRect(std::int32_t windowID)
{
    static Kestro::InternalCall<void(std::int32_t, Rect&)> s_Call(
        "OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect");
    // The call fills this in by reference; it starts at zero so that it is never read
    // uninitialised.
    Rect rect{0, 0, 0, 0};
    s_Call(windowID, rect);
    return rect;
}

void GUILayoutUtility::Internal_MoveWindow(std::int32_t windowID, Rect rect)
{
    static Kestro::InternalCall<void(std::int32_t, Rect&)> s_Call(
        "OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow");
    s_Call(windowID, rect);
}

// --- GUILayout ------------------------------------------------------------------------------------------

namespace GUILayoutRecordingDetail
{
// Falls back to the none style if there is no skin or the slot is empty, so callers can pass the
// result on without a null check.
GUIStyle* SkinStyle(std::int32_t slot)
{
    GUISkin* skin = GUI::get_skin();
    GUIStyle* style = skin != nullptr ? skin->GetBuiltinStyle(slot) : nullptr;
    return style != nullptr ? style : GUIStyle::get_none();
}

// Opens a group and sets its direction in every event, replay included. The box is drawn before
// the group's contents, so they appear on top of it.
void BeginLayoutGroup(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints, bool vertical)
{
    GUILayoutItemGroup* group = GUILayoutUtility::OpenGroup(style, constraints, Kestro::ClassOf<GUILayoutItemGroup*>());
    group->m_Vertical = vertical;
    // Compares object identity, not contents. The Begin overloads that take only constraints pass
    // exactly these two objects and so draw no box.
    if (style != GUIStyle::get_none() || content != GUIContent::get_none())
        GUI::Box(group->m_Rect, content, style);
}
} // namespace GUILayoutRecordingDetail

void GUILayout::Label(Kestro::String* text, GUILayoutConstraints constraints)
{
    GUIContent* content = GUIContent::TempText(text);
    Label(content, GUILayoutRecordingDetail::SkinStyle(GUISkin::kLabelSlot), constraints);
}

void GUILayout::Label(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints)
{
    // Measuring and drawing must use the same content and style, or the reserved rectangle would
    // not fit what is drawn.
    GUI::Label(GUILayoutUtility::GetRect(content, style, constraints), content, style);
}

bool GUILayout::Button(Kestro::String* text, GUILayoutConstraints constraints)
{
    GUIContent* content = GUIContent::TempText(text);
    return Button(content, GUILayoutRecordingDetail::SkinStyle(GUISkin::kButtonSlot), constraints);
}

bool GUILayout::Button(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints)
{
    return GUI::Button(GUILayoutUtility::GetRect(content, style, constraints), content, style);
}

bool GUILayout::RepeatButton(Kestro::String* text, GUILayoutConstraints constraints)
{
    GUIContent* content = GUIContent::TempText(text);
    // Uses the same skin slot as Button, so both kinds look alike and reserve the same space.
    return RepeatButton(content, GUILayoutRecordingDetail::SkinStyle(GUISkin::kButtonSlot), constraints);
}

bool GUILayout::RepeatButton(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints)
{
    return GUI::RepeatButton(GUILayoutUtility::GetRect(content, style, constraints), content, style);
}

void GUILayout::BeginHorizontal(GUILayoutConstraints constraints)
{
    BeginHorizontal(GUIContent::get_none(), GUIStyle::get_none(), constraints);
}

void GUILayout::BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints)
{
    GUILayoutRecordingDetail::BeginLayoutGroup(content, style, constraints, false);
}

// Does the same as EndVertical: the innermost open group is closed whatever its direction, so
// calls must be nested properly.
void GUILayout::EndHorizontal()
{
    GUILayoutUtility::CloseGroup();
}

void GUILayout::BeginVertical(GUILayoutConstraints constraints)
{
    BeginVertical(GUIContent::get_none(), GUIStyle::get_none(), constraints);
}

void GUILayout::BeginVertical(GUIContent* content, GUIStyle* style, GUILayoutConstraints constraints)
{
    GUILayoutRecordingDetail::BeginLayoutGroup(content, style, constraints, true);
}

void GUILayout::EndVertical()
{
    GUILayoutUtility::CloseGroup();
}

void GUILayout::BeginArea(Rect screenRect)
{
    BeginArea(screenRect, GUIContent::get_none(), GUIStyle::get_none());
}

// Opens an area at a fixed place on the screen. Size and position are recorded in the layout
// event; in a replay event screenRect is not read and the recorded rectangle applies.
void GUILayout::BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireOnGUI();
    GUILayoutItemGroup* group = GUILayoutUtility::OpenArea(style, Kestro::ClassOf<GUILayoutItemGroup*>());
    if (GUILayoutRecordingDetail::CurrentType() == EventType::Layout)
    {
        group->m_ResetOrigin = true;
        // Equal minimum and maximum make LayoutGroupAlone clamp the area to exactly the requested
        // size, whatever its content measures.
        group->m_MinWidth = group->m_MaxWidth = screenRect.m_Width;
        group->m_MinHeight = group->m_MaxHeight = screenRect.m_Height;
        // The right and bottom edges stay where they were; the layout at the end of the layout
        // event sets the size.
        const float right = group->m_Rect.m_XMin + group->m_Rect.m_Width;
        const float bottom = group->m_Rect.m_YMin + group->m_Rect.m_Height;
        // The left and top edges matter here, because LayoutGroupAlone later places the area from
        // m_XMin and m_YMin.
        group->m_Rect = Rect::MinMaxRect(screenRect.m_XMin, screenRect.m_YMin, right, bottom);
    }
    GUI::BeginGroup(group->m_Rect, content, style);
}

void GUILayout::EndArea()
{
    GUIUtility::RequireOnGUI();
    if (GUILayoutRecordingDetail::CurrentType() == EventType::Used)
        return;
    // Goes back to the group that was open before the area, not to the area list, because the area
    // was pushed on top of that group.
    GUILayoutUtility::PopGroup();
    GUI::EndGroup();
}

GUILayoutConstraint* GUILayout::Width(float width)
{
    return GUILayoutConstraint::New(GUILayoutConstraint::FixedWidth, width);
}

GUILayoutConstraint* GUILayout::Height(float height)
{
    return GUILayoutConstraint::New(GUILayoutConstraint::FixedHeight, height);
}

GUILayoutConstraint* GUILayout::ExpandHeight(bool expand)
{
    // The constraint carries a number, so the flag is stored as 1 or 0.
    return GUILayoutConstraint::NewInt(GUILayoutConstraint::StretchHeight, expand ? 1 : 0);
}

// --- The default skin -----------------------------------------------------------------------------------

namespace GUILayoutRecordingDetail
{
void SetOffset(RectOffset* offset, std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom)
{
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
}

// Creates a style with the same margin on all four sides, and likewise for the padding.
GUIStyle* NewStyle(std::int32_t margin, std::int32_t padding, std::int32_t alignment, bool wordWrap)
{
    GUIStyle* style = NewScriptObject<GUIStyle>();
    style->Ctor();
    SetOffset(style->get_margin(), margin, margin, margin, margin);
    SetOffset(style->get_padding(), padding, padding, padding, padding);
    style->set_alignment(alignment);
    style->set_wordWrap(wordWrap);
    // At 0.9 per channel this is a very light grey rather than pure white, and fully opaque.
    const Color white{0.9F, 0.9F, 0.9F, 1.0F};
    // All eight states get the same colour, so text does not change colour between them.
    for (std::int32_t state = 0; state < 8; ++state)
        style->GetState(state)->set_textColor(white);
    return style;
}
} // namespace GUILayoutRecordingDetail

// Returns null if the instance could not be created or is not a GUISkin, so the caller has to
// check the result.
GUISkin* MakeBuiltinGUISkin()
{
    using namespace GUILayoutRecordingDetail;
    Kestro::Object* created = ScriptableObject::CreateInstanceFromType(
        static_cast<Kestro::SystemType*>(Kestro::ClassOf<GUISkin*>()->GetSystemType()));
    GUISkin* skin = created != nullptr && created->IsInstanceOf(Kestro::ClassOf<GUISkin*>())
                        ? static_cast<GUISkin*>(created)
                        : nullptr;
    if (skin == nullptr)
        return nullptr;
    // Alignments: 0 upper left, 1 upper centre, 4 middle centre.
    skin->m_BuiltinStyles.SetAt(0, NewStyle(4, 4, 1, false)); // box
    skin->m_BuiltinStyles.SetAt(1, NewStyle(4, 6, 4, false)); // button
    skin->m_BuiltinStyles.SetAt(3, NewStyle(4, 3, 0, true));  // label
    skin->m_BuiltinStyles.SetAt(6, NewStyle(0, 8, 1, false)); // window
    // Called after the four slots are filled, so that it works on the finished styles.
    skin->Apply();
    return skin;
}
} // namespace OrvexEngine

// Fixes the assembly and namespace for the registrations below, leaving each to supply its type,
// base and script name.
#define ORVEX_ENGINE_LAYOUT_API_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_LAYOUT_API_CLASS(OrvexEngine::GUILayoutCache, Kestro::Object, "GUILayoutCache")
{
    using OrvexEngine::GUILayoutCache;
    // The string is the name on the script side and is independent of the C++ member name, so
    // renaming m_ID must leave "id" unchanged.
    c.Field("id", &GUILayoutCache::m_ID, Kestro::kFieldAssembly);
    c.Field("topGroup", &GUILayoutCache::m_TopGroup, Kestro::kFieldAssembly);
    c.Field("groupStack", &GUILayoutCache::m_GroupStack, Kestro::kFieldAssembly);
    c.Field("areaGroup", &GUILayoutCache::m_AreaGroup, Kestro::kFieldAssembly);
}

ORVEX_ENGINE_LAYOUT_API_CLASS(OrvexEngine::GUILayoutUtility, Kestro::Object, "GUILayoutUtility")
{
    using OrvexEngine::GUILayoutUtility;
    // Static members go through StaticField, because their address is an ordinary pointer and not
    // a pointer to member.
    c.StaticField("layoutCaches", &GUILayoutUtility::s_LayoutCaches, Kestro::kFieldPrivate);
    c.StaticField("windowCaches", &GUILayoutUtility::s_WindowCaches, Kestro::kFieldPrivate);
    c.StaticField("activeCache", &GUILayoutUtility::s_ActiveCache, Kestro::kFieldAssembly);
    c.StaticField("spacerStyle", &GUILayoutUtility::s_SpacerStyle, Kestro::kFieldPrivate);
    c.Method<&GUILayoutUtility::GetRect>("GetRect");
    c.Method<&GUILayoutUtility::GetLastRect>("GetLastRect");
    c.Method<&GUILayoutUtility::BeginLayout>("BeginLayout", Kestro::kMethodPublic);
    c.Method<&GUILayoutUtility::LayoutWithinScreen>("LayoutWithinScreen", Kestro::kMethodPublic);
    c.Method<&GUILayoutUtility::LayoutFullScreen>("LayoutFullScreen", Kestro::kMethodPublic);
}

ORVEX_ENGINE_LAYOUT_API_CLASS(OrvexEngine::GUILayout, Kestro::Object, "GUILayout")
{
    using OrvexEngine::GUILayout;
    // Each method bound here has a single overload, so its address is unambiguous. An overloaded
    // one such as Label would need a cast to pick the signature.
    c.Method<&GUILayout::EndHorizontal>("EndHorizontal");
    c.Method<&GUILayout::EndVertical>("EndVertical");
    c.Method<&GUILayout::EndArea>("EndArea");
    c.Method<&GUILayout::Width>("Width");
    c.Method<&GUILayout::Height>("Height");
    c.Method<&GUILayout::ExpandHeight>("ExpandHeight");
}
