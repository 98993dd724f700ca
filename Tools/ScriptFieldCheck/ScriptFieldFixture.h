#pragma once
// The script assembly "ScriptFieldFixtures.dll" of the script-field check: one script component
// class with a serialized field of each kind the engine serializes, and the text the check prints
// for an instance (one "name = value" line per field).

#include "Platform/Kestro/List.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <string>

namespace Fixtures
{
enum class Mode : std::int32_t
{
    Walk = 0,
    Drive = 2,
};

// A serializable struct and class nested in the component.
struct Waypoint
{
    float x;
    std::int32_t order;
};
struct Marker : Kestro::Object
{
    Kestro::String* m_Title;
    std::int32_t m_Size;
};

struct FieldShowcase : OrvexEngine::MonoBehaviour
{
    bool m_Enabled;
    std::uint8_t m_Byte;
    char16_t m_Letter;
    std::int16_t m_Short;
    std::int32_t m_Count;
    std::uint32_t m_Flags;
    std::int64_t m_Big;
    float m_Speed;
    double m_Precise;
    Kestro::String* m_Title;
    OrvexEngine::Vector3 m_Position;
    OrvexEngine::Quaternion m_Rotation;
    OrvexEngine::Rect m_Area;
    OrvexEngine::Matrix4x4 m_Matrix;
    OrvexEngine::Bounds m_Bounds;
    OrvexEngine::Color m_Tint;
    OrvexEngine::Color32 m_Tint32;
    OrvexEngine::LayerMask m_Layers;
    Mode m_Mode;
    OrvexEngine::AnimationCurve* m_Curve;
    OrvexEngine::Gradient* m_Fade;
    OrvexEngine::RectOffset* m_Padding;
    OrvexEngine::Camera* m_Camera;
    OrvexEngine::Transform* m_Anchor;
    Marker* m_Marker;
    Waypoint m_Home;
    Kestro::ArrayRef<std::int32_t> m_Levels;
    Kestro::ListRef<Kestro::String*> m_Tags;
    Kestro::ArrayRef<OrvexEngine::Vector3> m_Path;
    Kestro::ListRef<Marker*> m_Markers;
    Kestro::ArrayRef<Waypoint> m_Waypoints;
    Kestro::ArrayRef<OrvexEngine::Transform*> m_Anchors;
    std::int32_t m_Kept;   // private, marked SerializeField
    std::int32_t m_Hidden; // private: never serialized
};

// "m_Count = 42" and so on, one line per field, in declaration order.
std::string DescribeFieldShowcase(const FieldShowcase& showcase);

// A script component that prints each mouse message its game object receives:
// "MouseReporter on 'Box': OnMouseDown".
struct MouseReporter : OrvexEngine::MonoBehaviour
{
    void OnMouseDown() { Report("OnMouseDown"); }
    void OnMouseUp() { Report("OnMouseUp"); }
    void OnMouseUpAsButton() { Report("OnMouseUpAsButton"); }
    void OnMouseDrag() { Report("OnMouseDrag"); }
    void OnMouseEnter() { Report("OnMouseEnter"); }
    void OnMouseExit() { Report("OnMouseExit"); }
    void Report(const char* message);
};
} // namespace Fixtures
