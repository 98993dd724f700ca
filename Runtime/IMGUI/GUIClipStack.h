#pragma once
// GUIClipStack: the nested clip rectangles of groups and scroll views, and the GUI matrix that
// transforms the whole GUI. It turns the event's absolute pointer position into the innermost
// group's local coordinates, says whether the pointer is inside the visible area, and during a
// repaint loads the projection from GUI coordinates to the screen and the texture matrix with
// which the GUI clip shaders discard pixels outside the clip rectangle.
//
//   stack.Begin(event);                                   // at every OnGUI start
//   stack.Push(event, Rectf(10, 10, 100, 50), Vector2f(), Vector2f(), false);
//   ...  event.mousePosition is now relative to the group
//   stack.Pop(event);
//   stack.End(event);                                     // logs an unbalanced pass
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

struct InputEvent;

struct GUIClipRecord
{
    // The area in absolute, untransformed GUI coordinates, cut by every enclosing record.
    Rectf physicalRect;
    // As pushed, in the parent's coordinates.
    Rectf rect;
    // Added to the contents; smaller where the record was cut at its left or top.
    Vector2f scrollOffset;
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
};

class GUIClipStack
{
public:
    GUIClipStack();

    void Begin(InputEvent& event);
    // The balance check (skipped for ignored and used events), then the event gets its absolute
    // position and delta back.
    void End(InputEvent& event);
    void Push(InputEvent& event, const Rectf& rect, Vector2f scrollOffset, const Vector2f& renderOffset,
              bool resetOffset);
    void Pop(InputEvent& event);
    // A matrix that cannot be inverted is refused with an error; the previous one stays.
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    // Every record goes, no balance check (after an exception in OnGUI).
    void Clear() { m_Records.clear_dealloc(); }

    // The absolute point in the top record's local coordinates; (0, 0) on an empty stack.
    Vector2f ToLocal(const Vector2f& point) const;

    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsPointerInside() const { return m_PointerInside != 0; }
    int GetRecordCount() const { return int(m_Records.size()); }
    const GUIClipRecord& GetTop() const { return m_Records.back(); }
    const Vector2f& GetAbsolutePointerPosition() const { return m_AbsolutePointer; }

private:
    void Apply(InputEvent& event, const GUIClipRecord& record);
    void LoadDrawingTransform(const GUIClipRecord& record);

    dynamic_array<GUIClipRecord> m_Records;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsolutePointer;
    Vector2f m_AbsolutePreviousPointer;
    Rectf m_VisibleRect;
    int m_PointerInside;
};

// The clip texture matrix (the device's _GUIClipTextureMatrix) for a rect in GUI coordinates: the
// rect maps onto the opaque interior of the clip texture, everything outside onto its transparent
// frame. Nothing without a device.
void SetGUIClipTextureRect(const Rectf& rect);
// The matrix SetGUIClipTextureRect stores for the rect.
Matrix4x4f GUIClipTextureMatrixForRect(const Rectf& rect);
