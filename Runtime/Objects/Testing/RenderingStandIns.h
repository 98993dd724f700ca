#pragma once
// The camera, its GUI and flare layers and the graphics and render settings belong to the rendering library, which the
// object model's test program does not link. Its tests still load scenes with render settings and
// cameras and global managers with the graphics settings, so the program registers these stand-ins
// under the classes' IDs and names. Include it in one source of the program only (it defines the
// classes' registration functions).

#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

namespace ObjectsTestStandIns
{
class Camera : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    explicit Camera(MemoryLabel label) : Behaviour(label) {}
};

class GUILayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
    explicit GUILayer(MemoryLabel label) : Behaviour(label) {}
};

class FlareLayer : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
    explicit FlareLayer(MemoryLabel label) : Behaviour(label) {}
};

class GraphicsSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
    explicit GraphicsSettings(MemoryLabel label) : GlobalGameManager(label) {}
};

class RenderSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
    explicit RenderSettings(MemoryLabel label) : LevelGameManager(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(Camera, ObjectsTestStandIns::Camera, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(GUILayer, ObjectsTestStandIns::GUILayer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(FlareLayer, ObjectsTestStandIns::FlareLayer, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(GraphicsSettings, ObjectsTestStandIns::GraphicsSettings, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(RenderSettings, ObjectsTestStandIns::RenderSettings, nullptr, nullptr, nullptr)
