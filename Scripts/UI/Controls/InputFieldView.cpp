// The input field's displayed text, the window over it, the caret's blink and the caret and selection meshes.
#include "Scripts/UI/Controls/InputFieldDetail.h"

namespace OrvexEngine
{
namespace UI
{
using namespace InputFieldDetail;

// ---------------------------------------------------------------------------------------------
// The displayed text and its window.

TextGenerator* InputField::get_layoutCache()
{
    // This generator lays out the whole text, while the text view's own generator sees just the
    // window, so their indices agree only when m_WindowStart is 0.
    if (m_LayoutCache == nullptr)
    {
        m_LayoutCache = static_cast<TextGenerator*>(Kestro::Object::New(Kestro::ClassOf<TextGenerator*>()));
        m_LayoutCache->Ctor();
    }
    return m_LayoutCache;
}

// Joins value and composition, masks them, lays the result out whole in the layout cache, then
// cuts it to the window that ScrollWindowToCaret picks.
void InputField::RefreshView()
{
    if (!AliveObject(m_TextView) || !AliveObject(m_TextView->get_font()) || m_InLabelUpdate)
        return;
    // Nested calls return at the guard above. A return added between here and the reset at the end
    // would have to clear the flag, or the view would stop refreshing.
    m_InLabelUpdate = true;
    const std::u16string_view value = ValueView();
    Kestro::String* composition = InputFieldPlatform::CompositionString();
    std::u16string full;
    if (composition->GetLength() > 0)
    {
        // The composition is added to the display, not to the value: "abcd" with anchor 2 and
        // composition "xy" shows "abxycd". The clamp keeps substr from throwing on an anchor
        // beyond the value.
        const auto at = static_cast<std::size_t>(std::clamp(m_SelAnchor, 0, static_cast<std::int32_t>(value.size())));
        full.append(value.substr(0, at));
        full.append(composition->GetView());
        full.append(value.substr(at));
    }
    else
        full.assign(value);
    std::u16string shown =
        m_EntryMode == EntryMode::Password ? std::u16string(full.size(), m_MaskChar) : std::u16string(full);
    const bool empty = full.empty();
    if (AliveObject(m_EmptyHint))
        m_EmptyHint->set_enabled(empty);
    if (!m_Editing)
    {
        // With the start at 0, even a caret at the very end of a one-line text leaves
        // ScrollWindowToCaret filling from the first character.
        m_WindowStart = 0;
        m_WindowEnd = static_cast<std::int32_t>(value.size());
    }
    if (!empty)
    {
        const Rect rect = Canvas().RectOf(m_TextView->get_transform());
        TextGeneratorSettings settings = m_TextView->GetGenerationSettings(Vector2{rect.m_Width, rect.m_Height});
        // The window scrolls over text outside the rect, so that text needs widths and lines in
        // the layout too.
        settings.generateOutOfBounds = true;
        get_layoutCache()->Populate(NewText(shown), settings);
        ScrollWindowToCaret(get_selectionEnd());
        const auto length = static_cast<std::int32_t>(shown.size());
        // m_WindowEnd is exclusive. The old window may date from a longer text, and keeping the
        // end at or above the start stops the length from wrapping when cast.
        const std::int32_t from = std::clamp(m_WindowStart, 0, length);
        const std::int32_t to = std::clamp(std::min(m_WindowEnd, length), from, length);
        shown = shown.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
        RestartBlink();
    }
    m_TextView->set_text(NewText(shown));
    RequestCaretRedraw();
    m_InLabelUpdate = false;
}

// Needs the layout cache freshly populated with the full text. It works from the previous window,
// so a caret moving inside a full window leaves the start alone.
void InputField::ScrollWindowToCaret(std::int32_t pos)
{
    TextGenerator* layout = get_layoutCache();
    if (layout->get_lineCount() < 1)
        return;
    const Rect extents = layout->get_rectExtents();
    const float height = extents.m_Height;
    const float width = extents.m_Width;
    if (get_multiLine())
    {
        Kestro::ListRef<UILineInfo> lines = layout->get_lines();
        const std::int32_t lineCount = layout->get_lineCount();
        const std::int32_t caretLine = LineOfIndex(pos, layout);
        std::int32_t startLine;
        if (pos > m_WindowEnd)
        {
            m_WindowEnd = LineLastIndex(layout, caretLine);
            const float bottom = lines.GetAt(caretLine).topY - static_cast<float>(lines.GetAt(caretLine).height);
            startLine = caretLine;
            while (startLine > 0 && lines.GetAt(startLine - 1).topY - bottom <= height)
                --startLine;
        }
        else
        {
            if (pos < m_WindowStart)
                m_WindowStart = LineFirstIndex(layout, caretLine);
            startLine = LineOfIndex(m_WindowStart, layout);
            std::int32_t endLine = startLine;
            const float top = lines.GetAt(startLine).topY;
            float bottom = top - static_cast<float>(lines.GetAt(startLine).height);
            while (endLine < lineCount - 1)
            {
                bottom = lines.GetAt(endLine + 1).topY - static_cast<float>(lines.GetAt(endLine + 1).height);
                if (top - bottom > height)
                    break;
                ++endLine;
            }
            m_WindowEnd = LineLastIndex(layout, endLine);
            // Fills room left over when the text ends early. After the break above, bottom belongs
            // to a line that did not fit, so nothing is added here.
            while (startLine > 0 && lines.GetAt(startLine - 1).topY - bottom <= height)
                --startLine;
        }
        m_WindowStart = LineFirstIndex(layout, startLine);
        return;
    }
    Kestro::ListRef<UICharInfo> characters = layout->get_characters();
    const std::int32_t visible = std::min(layout->get_characterCountVisible(), characters.Count());
    const auto widthOf = [&characters](std::int32_t i) { return characters.GetAt(i).charWidth; };
    // Must come before the comparison below. Deleting the last of 20 characters under the window
    // 10 to 20 makes the end 19, equal to the caret, and the next branch then refills from the
    // left.
    if (m_WindowEnd > visible)
        m_WindowEnd = visible;
    float used = 0.0F;
    if (pos > m_WindowEnd || (pos == m_WindowEnd && m_WindowStart > 0))
    {
        // Walks left from the caret while the widths fit: with 20 characters of 10, a width of 100
        // and pos 20, start stops at 9 and the window is 10 to 20.
        m_WindowEnd = std::min(pos, visible);
        std::int32_t start = m_WindowEnd - 1;
        while (start >= 0)
        {
            if (used + widthOf(start) > width)
                break;
            used += widthOf(start);
            --start;
        }
        m_WindowStart = start + 1;
    }
    else
    {
        if (pos < m_WindowStart)
            m_WindowStart = std::max(pos, 0);
        m_WindowEnd = m_WindowStart;
    }
    // The width used so far carries over from the first branch, so only the remaining room is
    // filled.
    while (m_WindowEnd < visible)
    {
        used += widthOf(m_WindowEnd);
        if (used > width)
            break;
        ++m_WindowEnd;
    }
}

std::int32_t InputField::LineOfIndex(std::int32_t index, TextGenerator* generator)
{
    const std::int32_t count = generator->get_lineCount();
    Kestro::ListRef<UILineInfo> lines = generator->get_lines();
    for (std::int32_t line = 0; line < count - 1; ++line)
        if (lines.GetAt(line + 1).startCharIdx > index)
            return line;
    return std::max(0, count - 1);
}

std::int32_t InputField::LineFirstIndex(TextGenerator* generator, std::int32_t line)
{
    const std::int32_t count = generator->get_lineCount();
    if (count < 1)
        return 0;
    return generator->get_lines().GetAt(std::clamp(line, 0, count - 1)).startCharIdx;
}

std::int32_t InputField::LineLastIndex(TextGenerator* generator, std::int32_t line)
{
    line = std::max(line, 0);
    if (line + 1 < generator->get_lineCount())
        return generator->get_lines().GetAt(line + 1).startCharIdx - 1;
    return generator->get_characterCountVisible();
}

// The result can lie outside the lines: -1 above the first, the line count below the last.
// IndexAtPoint turns these into the two ends of the shown text.
std::int32_t InputField::LineAtHeight(Vector2 local, TextGenerator* generator)
{
    if (!get_multiLine())
        return 0;
    const float y = local.y * m_TextView->get_pixelsPerUnit();
    float lastBottom = 0.0F;
    Kestro::ListRef<UILineInfo> lines = generator->get_lines();
    const std::int32_t count = generator->get_lineCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        const float top = lines.GetAt(i).topY;
        const float bottom = top - static_cast<float>(lines.GetAt(i).height);
        // The point is in the gap above line i, and the nearer line wins. With the previous bottom
        // at 0 and this top at -4, y -1 goes to the line above and y -3 to this one.
        if (y > top)
            return y > top - 0.5F * (top - lastBottom) ? i - 1 : i;
        if (y > bottom)
            return i;
        lastBottom = bottom;
    }
    return count;
}

// The index counts from the start of the shown text, as it comes from the text view's generator,
// which must already be laid out.
std::int32_t InputField::IndexAtPoint(Vector2 local)
{
    TextGenerator* generator = m_TextView->get_cachedTextGenerator();
    const std::int32_t count = generator->get_lineCount();
    if (count == 0)
        return 0;
    const std::int32_t line = LineAtHeight(local, generator);
    const std::int32_t visible = generator->get_characterCountVisible();
    if (line < 0)
        return 0;
    if (line >= count)
        return visible;
    const float ppu = m_TextView->get_pixelsPerUnit();
    Kestro::ListRef<UICharInfo> characters = generator->get_characters();
    const std::int32_t last = LineLastIndex(generator, line);
    for (std::int32_t i = generator->get_lines().GetAt(line).startCharIdx; i < last && i < visible; ++i)
    {
        if (i >= characters.Count())
            break;
        const UICharInfo character = characters.GetAt(i);
        const float cx = character.cursorPos.x / ppu;
        // Compares the distances to the character's left and right edges. For one from -50 to -40,
        // x -46 is 4 from the left and 6 from the right, so the caret goes before it; x -41 moves
        // on to the next.
        if (local.x - cx < cx + character.charWidth / ppu - local.x)
            return i;
    }
    return last;
}

bool InputField::WindowHoldsSelection()
{
    const std::int32_t caret = get_caretIndex(), end = get_selectionEnd();
    // Both bounds count as inside, because a caret may stand after the last shown character.
    return m_WindowStart <= caret && caret <= m_WindowEnd && m_WindowStart <= end && end <= m_WindowEnd;
}

// ---------------------------------------------------------------------------------------------
// Caret blink and the caret object.

void InputField::RestartBlink()
{
    if (!m_Editing)
        return;
    m_CaretShown = true;
    // Phases are measured from here, so the caret stays visible for the first half period after
    // each restart.
    m_BlinkEpoch = EventSystems::UIEngineCalls::UnscaledTime();
    EnsureBlinking();
}

void InputField::EnsureBlinking()
{
    if (!m_Editing)
        return;
    if (m_BlinkRate > 0.0F)
    {
        if (m_BlinkTask == nullptr)
        {
            auto* blink = static_cast<InputFieldBlink*>(Kestro::Object::New(Kestro::ClassOf<InputFieldBlink*>()));
            // Both links are set before the coroutine starts: MoveNext reads the field on its
            // first step and later ends itself unless m_BlinkTask still points to it.
            blink->m_Field = this;
            m_BlinkTask = blink;
            StartCoroutine(reinterpret_cast<Kestro::IEnumerator*>(blink));
        }
    }
    else
        m_CaretShown = true;
}

// A step of 0 is not started, 1 is blinking and -1 is finished. It ends on its own once editing
// stops, the rate drops to 0 or another task takes its place.
bool InputFieldBlink::MoveNext()
{
    InputField* field = m_Field;
    if (m_Step < 0)
        return false;
    if (m_Step == 0)
    {
        m_Step = 1;
        field->m_CaretShown = true;
        return true;
    }
    if (field->m_Editing && field->m_BlinkRate > 0.0F && field->m_BlinkTask == this)
    {
        const float period = 1.0F / field->m_BlinkRate;
        // With a period of 1.18 s the caret shows for the first 0.59 s. Taking the phase from the
        // clock keeps the rhythm independent of the frame rate.
        const float phase = std::fmod(EventSystems::UIEngineCalls::UnscaledTime() - field->m_BlinkEpoch, period);
        const bool shown = phase < period * 0.5F;
        if (shown != field->m_CaretShown)
        {
            field->m_CaretShown = shown;
            // Selection quads do not depend on m_CaretShown, so a flip needs no new mesh while
            // something is selected.
            if (!field->HasSelection())
                field->RequestCaretRedraw();
        }
        return true;
    }
    // Clearing the link lets EnsureBlinking start a new task; a newer task's link must be left
    // alone.
    if (field->m_BlinkTask == this)
        field->m_BlinkTask = nullptr;
    m_Step = -1;
    return false;
}

void InputFieldBlink::Reset()
{
    Kestro::Raise<Kestro::NotSupportedException>("The caret blink cannot be rewound.");
}

void InputField::RequestCaretRedraw()
{
    if (!IsActiveElement())
        return;
    CanvasRebuildScheduler::TryQueueGraphicRebuild(this);
}

void InputField::Rebuild(CanvasRebuildStage stage)
{
    if (stage == CanvasRebuildStage::LateBeforeRender)
        RebuildCaretMesh();
}

void InputField::RebuildCaretMesh()
{
    if (!get_hideKeyboardInputLine())
        return;
    CanvasServices& canvas = Canvas();
    if (m_CaretRenderer == nullptr && AliveObject(m_TextView))
    {
        std::u16string name(get_gameObject()->get_name()->GetView());
        for (const char* c = kCaretSuffix; *c != 0; ++c)
            name.push_back(static_cast<char16_t>(*c));
        GameObject* caret = GameObject::New(NewText(name));
        caret->set_hideFlags(HideFlags::DontSave);
        caret->get_transform()->SetParent(m_TextView->get_transform()->get_parent(), true);
        // Siblings draw in order, so being first puts the caret and the selection behind the text.
        caret->get_transform()->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        m_CaretRect = caret->AddComponent<RectTransform>();
        if (m_CaretRect == nullptr)
            m_CaretRect = caret->get_transform();
        m_CaretRenderer = canvas.AddCanvasRenderer(caret);
        if (m_CaretRenderer != nullptr)
        {
            canvas.RendererSetMaterialCount(m_CaretRenderer, 1);
            canvas.RendererSetMaterial(m_CaretRenderer, DefaultGraphicMaterial(), 0);
            canvas.RendererSetTexture(m_CaretRenderer, Texture2D::get_whiteTexture());
        }
        // Keeps a layout group on the shared parent from giving the caret object a place of its
        // own.
        caret->AddComponent<LayoutElement>()->set_excludeFromLayout(true);
        SyncCaretRect();
    }
    if (m_CaretRenderer == nullptr)
        return;
    if (m_CaretMesh == nullptr)
    {
        m_CaretMesh = Mesh::New();
        m_CaretMesh->set_hideFlags(HideFlags::DontSave);
    }
    FillCaretMesh(m_CaretMesh);
    canvas.RendererSetMesh(m_CaretRenderer, m_CaretMesh);
}

// The caret mesh is built in the text view's local coordinates, so its object must have the same
// transform and rect. Nothing is written when both already match.
void InputField::SyncCaretRect()
{
    if (!AliveObject(m_TextView) || m_CaretRect == nullptr || !AliveObject(m_CaretRect))
        return;
    Transform* from = m_TextView->get_transform();
    Transform* to = m_CaretRect;
    Kestro::Class* rectClass = Kestro::ClassOf<RectTransform*>();
    auto* fromRect = from->IsInstanceOf(rectClass) ? static_cast<RectTransform*>(from) : nullptr;
    auto* toRect = to->IsInstanceOf(rectClass) ? static_cast<RectTransform*>(to) : nullptr;
    bool differs = VectorsDiffer(from->get_localPosition(), to->get_localPosition()) ||
                   RotationsDiffer(from->get_localRotation(), to->get_localRotation()) ||
                   VectorsDiffer(from->get_localScale(), to->get_localScale());
    if (fromRect != nullptr && toRect != nullptr)
        differs = differs || VectorsDiffer(fromRect->get_anchorMin(), toRect->get_anchorMin()) ||
                  VectorsDiffer(fromRect->get_anchorMax(), toRect->get_anchorMax()) ||
                  VectorsDiffer(fromRect->get_anchoredPosition(), toRect->get_anchoredPosition()) ||
                  VectorsDiffer(fromRect->get_sizeDelta(), toRect->get_sizeDelta()) ||
                  VectorsDiffer(fromRect->get_pivot(), toRect->get_pivot());
    if (!differs)
        return;
    to->set_localPosition(from->get_localPosition());
    to->set_localRotation(from->get_localRotation());
    to->set_localScale(from->get_localScale());
    if (fromRect != nullptr && toRect != nullptr)
    {
        toRect->set_anchorMin(fromRect->get_anchorMin());
        toRect->set_anchorMax(fromRect->get_anchorMax());
        toRect->set_anchoredPosition(fromRect->get_anchoredPosition());
        toRect->set_sizeDelta(fromRect->get_sizeDelta());
        toRect->set_pivot(fromRect->get_pivot());
    }
}

void InputField::FillCaretMesh(Mesh* mesh)
{
    VertexHelper* stream = VertexHelper::New();
    if (!m_Editing || !AliveObject(m_TextView))
    {
        // A stream without vertices empties the mesh, which removes the caret drawn before.
        stream->FillMesh(mesh);
        stream->Dispose();
        return;
    }
    const Rect rect = Canvas().RectOf(m_TextView->get_transform());
    const Vector2 pivot = Text::GetTextAnchorPivot(m_TextView->get_alignment());
    const Vector2 reference{Lerp(rect.m_XMin, rect.m_XMin + rect.m_Width, pivot.x),
                            Lerp(rect.m_YMin, rect.m_YMin + rect.m_Height, pivot.y)};
    const Vector2 rounded = m_TextView->PixelAdjustPoint(reference);
    Vector2 offset{rounded.x - reference.x + rect.m_Width * pivot.x, rounded.y - reference.y + rect.m_Height * pivot.y};
    // Drops the whole units and leaves a shift from -0.5 up to but not including 0.5: 50.3 becomes
    // 0.3 and 50.7 becomes -0.3.
    offset.x -= std::floor(offset.x + 0.5F);
    offset.y -= std::floor(offset.y + 0.5F);
    if (!HasSelection())
        BuildCaretQuad(stream, offset);
    else
        BuildSelectionQuads(stream, offset);
    stream->FillMesh(mesh);
    stream->Dispose();
}

void InputField::InitCaretQuad()
{
    m_CaretQuad = Kestro::ArrayRef<UIVertex>::New(4);
    for (std::int32_t i = 0; i < 4; ++i)
    {
        UIVertex vertex = UIVertex::defaultVertex;
        vertex.uv0 = Vector2{0, 0};
        m_CaretQuad.SetAt(i, vertex);
    }
}

void InputField::BuildCaretQuad(VertexHelper* stream, Vector2 offset)
{
    if (!m_CaretShown)
        return;
    if (!m_CaretQuad)
        InitCaretQuad();
    // The text view's generator holds just the window, so the text index is made relative to its
    // start.
    const std::int32_t i = std::max(0, get_caretIndex() - m_WindowStart);
    TextGenerator* generator = m_TextView->get_cachedTextGenerator();
    if (generator == nullptr || generator->get_lineCount() < 1)
        return;
    const float ppu = m_TextView->get_pixelsPerUnit();
    const Rect rect = Canvas().RectOf(m_TextView->get_transform());
    Kestro::ListRef<UICharInfo> characters = generator->get_characters();
    float x = i < generator->get_characterCount() && i < characters.Count() ? characters.GetAt(i).cursorPos.x : 0.0F;
    x /= ppu;
    if (x > rect.m_XMin + rect.m_Width)
        x = rect.m_XMin + rect.m_Width;
    const std::int32_t line = LineOfIndex(i, generator);
    const UILineInfo info = generator->get_lines().GetAt(line);
    const float top = info.topY / ppu;
    const float h = static_cast<float>(info.height) / ppu;
    const auto w = static_cast<float>(m_CaretThickness);
    const Color32 color = m_UseCaretTint ? Color32(m_CaretTint) : Color32(m_TextView->get_color());
    const Vector3 corners[4] = {{x, top - h, 0}, {x + w, top - h, 0}, {x + w, top, 0}, {x, top, 0}};
    const bool shift = offset.x * offset.x + offset.y * offset.y >= kVectorEpsilon;
    for (std::int32_t k = 0; k < 4; ++k)
    {
        UIVertex vertex = m_CaretQuad.GetAt(k);
        vertex.color = color;
        vertex.position = corners[k];
        if (shift)
            vertex.position = Vector3{vertex.position.x + offset.x, vertex.position.y + offset.y, 0};
        m_CaretQuad.SetAt(k, vertex);
    }
    stream->AddUIVertexQuad(m_CaretQuad);
    const float screenHeight = static_cast<float>(InputFieldPlatform::ScreenHeight());
    // The y is flipped to count from the top: a screen height of 480 and a caret top of 10 give
    // 470.
    InputFieldPlatform::SetCompositionCursor(Vector2{x, screenHeight - top});
}

void InputField::BuildSelectionQuads(VertexHelper* stream, Vector2 offset)
{
    const std::int32_t a = std::max(0, get_caretIndex() - m_WindowStart);
    const std::int32_t b = std::max(0, get_selectionEnd() - m_WindowStart);
    std::int32_t start = std::min(a, b);
    // Inclusive, so a selection from 1 to 7 covers characters 1 to 6.
    const std::int32_t last = std::max(a, b) - 1;
    TextGenerator* generator = m_TextView->get_cachedTextGenerator();
    if (generator == nullptr || generator->get_lineCount() < 1)
        return;
    const float ppu = m_TextView->get_pixelsPerUnit();
    const Rect rect = Canvas().RectOf(m_TextView->get_transform());
    const float right = rect.m_XMin + rect.m_Width;
    Kestro::ListRef<UICharInfo> characters = generator->get_characters();
    Kestro::ListRef<UILineInfo> lines = generator->get_lines();
    const std::int32_t lineCount = generator->get_lineCount();
    std::int32_t line = LineOfIndex(start, generator);
    std::int32_t lineEnd = LineLastIndex(generator, line);
    UIVertex vertex = UIVertex::defaultVertex;
    vertex.uv0 = Vector2{0, 0};
    vertex.color = Color32(m_HighlightTint);
    const std::int32_t count = std::min(generator->get_characterCount(), characters.Count());
    for (std::int32_t c = start; c <= last && c < count; ++c)
    {
        // A quad is closed only at a line's end or at the selection's last character. For
        // "ab\ncd\nef" selected from 1 to 7 that happens at 2, 5 and 6, giving three quads.
        if (c != lineEnd && c != last)
            continue;
        const UILineInfo info = lines.GetAt(std::min(line, lineCount - 1));
        const float left = characters.GetAt(start < count ? start : c).cursorPos.x / ppu;
        const float top = info.topY / ppu;
        float quadRight = (characters.GetAt(c).cursorPos.x + characters.GetAt(c).charWidth) / ppu;
        const float bottom = top - static_cast<float>(info.height) / ppu;
        // Text that overflows the rect must not carry the highlight beyond its right edge.
        if (quadRight > right || quadRight < rect.m_XMin)
            quadRight = right;
        const std::int32_t n = stream->get_currentVertCount();
        const Vector3 corners[4] = {{left, bottom, 0}, {quadRight, bottom, 0}, {quadRight, top, 0}, {left, top, 0}};
        for (const Vector3& corner : corners)
        {
            vertex.position = Vector3{corner.x + offset.x, corner.y + offset.y, 0};
            stream->AddVert(vertex);
        }
        stream->AddTriangle(n, n + 1, n + 2);
        stream->AddTriangle(n + 2, n + 3, n);
        // The next quad begins at the first character of the following line.
        start = c + 1;
        ++line;
        lineEnd = LineLastIndex(generator, line);
    }
}
} // namespace UI
} // namespace OrvexEngine
