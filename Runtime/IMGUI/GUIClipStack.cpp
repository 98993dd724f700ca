/*
 * Keeps a stack of clip records and rewrites the event's pointer to fit the top one. Begin stores
 * the absolute pointer, resets the matrix and pushes a root record. Push, Pop and SetMatrix change
 * the stack or the matrix and then go through Apply, which works out position, delta, inside flag
 * and visible rect afresh from the stored absolute values, so rounding does not build up. For a
 * repaint Apply also loads the projection and the clip texture matrix. End hands the pointer
 * stored by Begin back to the event.
 */
#include "Runtime/IMGUI/GUIClipStack.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/Managers/InputEvent.h"
#include "Runtime/Rendering/GUIDrawRecording.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RenderingScreen.h"
#include "Runtime/TextureAssets/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace GUIClipStackDetail
{
// The block-matrix slot of _GUIClipTextureMatrix among the device's built-in values.
constexpr int kClipTextureMatrixSlot = kGUIClipTextureMatrixSlot;

// The matrix applied to (x, y, 0, 1) with the divide by w; (0, 0) when w is about 0.
Vector2f TransformWithDivide(const Matrix4x4f& m, const Vector2f& p)
{
    // The point's z is 0, so the third column is left out. For a plain scale or translation w is
    // 1, and the divide matters just for a perspective matrix.
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7F)
        return Vector2f(0.0F, 0.0F);
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    return Vector2f(x / w, y / w);
}

GUIClipRecord RootRecord()
{
    GUIClipRecord root;
    root.physicalRect = Rectf(-10000.0F, -10000.0F, 40000.0F, 40000.0F);
    root.rect = root.physicalRect;
    // Cancels the rect's origin, so local and absolute coordinates agree in the root: 30 - 10000 +
    // 10000 = 30. The global offset starts at 0 and so sums just what the pushed records add.
    root.scrollOffset = Vector2f(10000.0F, 10000.0F);
    root.globalScrollOffset = Vector2f(0.0F, 0.0F);
    root.renderOffset = Vector2f(0.0F, 0.0F);
    return root;
}
} // namespace GUIClipStackDetail

GUIClipStack::GUIClipStack()
    : m_Records(kMemEditorGui), m_Matrix(Matrix4x4f::identity), m_InverseMatrix(Matrix4x4f::identity),
      m_AbsolutePointer(0.0F, 0.0F), m_AbsolutePreviousPointer(0.0F, 0.0F), m_VisibleRect(), m_PointerInside(0)
{
}

void GUIClipStack::Begin(InputEvent& event)
{
    m_AbsolutePointer = event.mousePosition;
    m_AbsolutePreviousPointer = event.mousePosition - event.delta;
    m_Matrix = Matrix4x4f::identity;
    m_InverseMatrix = Matrix4x4f::identity;
    // Records left over from an unbalanced pass go here; End removes no more than one.
    m_Records.clear();
    m_Records.push_back(GUIClipStackDetail::RootRecord());
    Apply(event, m_Records.back());
}

void GUIClipStack::End(InputEvent& event)
{
    if (event.type != InputEvent::kIgnore && event.type != InputEvent::kUsed && m_Records.size() != 1)
    {
        if (m_Records.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!m_Records.empty())
        m_Records.pop_back();
    event.mousePosition = m_AbsolutePointer;
    event.delta = m_AbsolutePointer - m_AbsolutePreviousPointer;
}

Vector2f GUIClipStack::ToLocal(const Vector2f& point) const
{
    if (m_Records.empty())
        return Vector2f(0.0F, 0.0F);
    const GUIClipRecord& top = m_Records.back();
    const Vector2f transformed = GUIClipStackDetail::TransformWithDivide(m_InverseMatrix, point);
    return Vector2f(transformed.x - top.scrollOffset.x - top.physicalRect.x,
                    transformed.y - top.scrollOffset.y - top.physicalRect.y);
}

void GUIClipStack::Push(InputEvent& event, const Rectf& rect, Vector2f scroll, const Vector2f& renderOffset,
                        bool resetOffset)
{
    if (m_Records.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipRecord parent = m_Records.back();
    const Rectf& p = parent.physicalRect;
    // The edge is first placed in absolute coordinates, then cut at the parent's. With the parent
    // at 100 and its scroll 0, a rect at -20 starts at 80; the cut moves it to 100 and adds -20 to
    // the scroll, so the contents do not shift with the edge.
    float left = parent.scrollOffset.x + rect.x + p.x;
    if (left < p.x)
    {
        scroll.x += left - p.x;
        left = p.x;
    }
    float top = parent.scrollOffset.y + rect.y + p.y;
    if (top < p.y)
    {
        scroll.y += top - p.y;
        top = p.y;
    }
    const float right = std::min(parent.scrollOffset.x + p.x + rect.x + rect.width, p.x + p.width);
    const float bottom = std::min(parent.scrollOffset.y + p.y + rect.y + rect.height, p.y + p.height);
    // A rect wholly beyond the parent's right edge has right below left; the max turns that into
    // width 0 instead of a negative one.
    float width = std::max(left, right) - left;
    float height = std::max(top, bottom) - top;

    GUIClipRecord record;
    record.rect = rect;
    if (!resetOffset)
    {
        record.physicalRect = Rectf(left, top, width, height);
        record.scrollOffset = scroll;
        record.globalScrollOffset = parent.globalScrollOffset + scroll;
        record.renderOffset = parent.renderOffset + renderOffset;
    }
    else
    {
        // The contents are drawn in their own unscaled space: the rect is scaled about its centre.
        const float kx = 1.0F / (m_Matrix.Get(0, 0) + 0.000001F);
        const float ky = 1.0F / (m_Matrix.Get(1, 1) + 0.000001F);
        // Here the offset comes from the matrix, as its translation divided by its scale: a scale
        // of 2 and a translation of 30 give about 15.
        record.scrollOffset = Vector2f(m_Matrix.Get(0, 3) * kx, m_Matrix.Get(1, 3) * ky);
        // Keeps the centre in place: at a scale of 2, kx is about 0.5, so a width of 100 becomes
        // 50 and left moves by 25.
        left += width * (1.0F - kx) * 0.5F;
        top += height * (1.0F - ky) * 0.5F;
        width *= kx;
        height *= ky;
        record.physicalRect = Rectf(left, top, width, height);
        record.globalScrollOffset = parent.globalScrollOffset + record.scrollOffset;
        record.renderOffset = renderOffset + record.scrollOffset + Vector2f(left, top);
    }
    m_Records.push_back(record);
    Apply(event, m_Records.back());
}

void GUIClipStack::Pop(InputEvent& event)
{
    // The root record has to stay, because Apply reads the top of the stack.
    if (m_Records.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Records.pop_back();
    Apply(event, m_Records.back());
}

void GUIClipStack::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    // Inverted into a local first, so a failure leaves the matrix and its inverse a matching pair.
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertFull(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale "
                    "by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Records.empty())
        Apply(event, m_Records.back());
}

void GUIClipStack::Apply(InputEvent& event, const GUIClipRecord& record)
{
    event.mousePosition = ToLocal(m_AbsolutePointer);
    const Vector2f pointer = GUIClipStackDetail::TransformWithDivide(m_InverseMatrix, m_AbsolutePointer);
    const Rectf& top = m_Records.back().physicalRect;
    // The right and bottom edges are excluded, so two adjoining rects never both hold the pointer,
    // and one of width 0 never does.
    m_PointerInside =
        pointer.x >= top.x && pointer.x < top.x + top.width && pointer.y >= top.y && pointer.y < top.y + top.height;
    // As the difference of two local points the delta follows the matrix's scale while the offsets
    // cancel: at a scale of 2, (4, 6) becomes (2, 3). Type 6 keeps the delta it came with.
    if (event.type != 6)
        event.delta = event.mousePosition - ToLocal(m_AbsolutePreviousPointer);
    // The clipped area in local coordinates: a group cut by 20 at its left has a scroll of -20, so
    // its visible x starts at 20. It must be set before LoadDrawingTransform, which hands it to
    // the clip texture.
    m_VisibleRect =
        Rectf(-record.scrollOffset.x, -record.scrollOffset.y, record.physicalRect.width, record.physicalRect.height);
    if (event.type == InputEvent::kRepaint)
        LoadDrawingTransform(record);
}

void GUIClipStack::LoadDrawingTransform(const GUIClipRecord& record)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const float areaWidth = std::max(0.0F, record.physicalRect.width);
    const float areaHeight = std::max(0.0F, record.physicalRect.height);
    int screenWidth = 0;
    int screenHeight = 0;
    if (RenderTexture* target = RenderTexture::GetCurrentTarget())
    {
        screenWidth = target->GetWidth();
        screenHeight = target->GetHeight();
    }
    else
    {
        GetRenderingScreen().GetScreenSize(screenWidth, screenHeight);
    }
    const float sx = screenWidth > 0 ? areaWidth / float(screenWidth) : 0.0F;
    const float sy = screenHeight > 0 ? areaHeight / float(screenHeight) : 0.0F;
    const Vector2f origin =
        GUIClipStackDetail::TransformWithDivide(m_Matrix, Vector2f(record.physicalRect.x - record.renderOffset.x,
                                                                   record.physicalRect.y - record.renderOffset.y));
    Matrix4x4f clip;
    clip.SetScale(Vector3f(sx, sy, 1.0F));
    clip.Get(0, 3) = origin.x * sx;
    clip.Get(1, 3) = origin.y * sy;
    SetViewportFromRect(*device, Rectf(0.0F, 0.0F, float(screenWidth), float(screenHeight)));

    const Vector2f q =
        GUIClipStackDetail::TransformWithDivide(m_Matrix, Vector2f(-record.scrollOffset.x, -record.scrollOffset.y));
    const float pixelsPerPoint = HasGUIStates() ? GetCurrentGUIState().pixelsPerPoint : 1.0F;
    // The rect is given from its lower edge with a negative height, because GUI y runs down: with
    // q.y 0 and a height of 50 at one pixel per point, the start is 50 and the height -50.
    Matrix4x4f projection = BuildRectOrthoMatrix(q.x * sx, q.y * sy + record.physicalRect.height / pixelsPerPoint,
                                                 record.physicalRect.width / pixelsPerPoint,
                                                 -(record.physicalRect.height / pixelsPerPoint));
    Matrix4x4f clipAndGUI;
    MultiplyMatrices4x4(clip, m_Matrix, clipAndGUI);
    Matrix4x4f combined;
    MultiplyMatrices4x4(projection, clipAndGUI, combined);
    ApplyHalfTexelOffset(DeviceNeedsHalfTexelOffset(), 0, combined, false);
    device->SetProjectionMatrix(combined.GetPtr());
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    SetGUIClipTextureRect(m_VisibleRect);
}

Matrix4x4f GUIClipTextureMatrixForRect(const Rectf& rect)
{
    Matrix4x4f m = Matrix4x4f::identity;
    const float infinity = std::numeric_limits<float>::infinity();
    // The factor 0.875 is the span from 0.0625 to 0.9375. For x 10 and width 100 the scale is
    // 0.00875 and the shift 0.0625 - 0.0875 = -0.025, so x 110 lands on 0.9625 - 0.025 = 0.9375.
    const float m00 = rect.width > 0.0F ? 0.875F / rect.width : infinity;
    const float m11 = rect.height > 0.0F ? 0.875F / rect.height : infinity;
    m.Get(0, 0) = m00;
    m.Get(1, 1) = m11;
    m.Get(0, 3) = 0.0625F - m00 * rect.x;
    m.Get(1, 3) = 0.0625F - m11 * rect.y;
    m.Get(2, 2) = 0.0F;
    m.Get(2, 3) = 1.0F;
    return m;
}

void SetGUIClipTextureRect(const Rectf& rect)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const Matrix4x4f m = GUIClipTextureMatrixForRect(rect);
    float* slot = device->GetBuiltinParamValues().GetMatrix(GUIClipStackDetail::kClipTextureMatrixSlot);
    for (int i = 0; i < 16; ++i)
        slot[i] = m[i];
}
