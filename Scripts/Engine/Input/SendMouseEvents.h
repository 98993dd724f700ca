#pragma once
// OrvexEngine.SendMouseEvents: the pointer (the mouse position and button 0 as Input reports them)
// as messages to game objects. Once a frame the player loop asks for one pass of hit tests over
// every camera (DoSendMouseEvents): per kind of hit (a GUI element, a 3D collider, a 2D collider)
// the object under the pointer gets "OnMouseDown" when the button goes down over it, "OnMouseDrag"
// while it is held, "OnMouseUpAsButton" and "OnMouseUp" when it is released (the first only over
// the object it went down on), and "OnMouseEnter", "OnMouseOver" and "OnMouseExit" as the pointer
// comes, stays and goes. The immediate-mode GUI vetoes one pass by SetMouseMoved, after an event
// that used the pointer: that pass sees no hits at all.
//
// Main thread only. The records live for the process in static fields the collector sees; a
// record whose object was destroyed neither exists nor equals a live one, so it sends nothing.

#include "Platform/Kestro/Array.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdint>

namespace OrvexEngine
{
struct MouseHitRecord
{
    GameObject* target;
    Camera* camera;

    // Both references set and alive.
    bool Exists() const;
    // Targets and cameras compare equal (a dead object equals null).
    bool Equals(const MouseHitRecord& other) const;
    // The target's send-message, no receiver required; a null target raises the null-reference
    // error.
    void SendMessage(const char* name) const;
};

struct SendMouseEvents : Kestro::Object
{
    // Hit kinds: the record arrays' indices.
    static constexpr int kGUIElement = 0;
    static constexpr int kCollider3D = 1;
    static constexpr int kCollider2D = 2;

    static bool s_MouseUsedByGui;
    static Kestro::ArrayRef<MouseHitRecord> s_LastHits;
    static Kestro::ArrayRef<MouseHitRecord> s_MouseDownHits;
    static Kestro::ArrayRef<MouseHitRecord> s_CurrentHits;
    static Kestro::ArrayRef<Camera*> s_CameraBuffer;

    // One pass; cameras rendering into a texture are skipped when the argument is not 0 (the
    // player loop passes 1).
    static void DoSendMouseEvents(std::int32_t skipRTCameras);
    static void SetMouseMoved();

    // The records back to their start: no GUI veto and every record empty (tests).
    static void ResetForTests();

private:
    static void EnsureStatics();
    static void DispatchHitEvents(std::int32_t kind, MouseHitRecord hit);
};
} // namespace OrvexEngine
