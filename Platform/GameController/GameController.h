#pragma once
// Game controllers. The system lists the connected controllers; each offers the profiles its
// hardware has: the extended gamepad (direction pad, two thumbsticks, four face buttons, two
// shoulders and two triggers), the plain gamepad (direction pad, face buttons and shoulders) and
// motion. A controller's pause button calls the handler the application installed on it. This
// machine has no controllers: a reporting source (a test, a tool) connects them, moves their
// elements and presses pause.
//
//   std::shared_ptr<GameController> pad = GameController::Connect(GameController::kExtendedGamepad);
//   pad->GetExtendedGamepad().buttonA.Set(1.0F);        // the source
//   for (const std::shared_ptr<GameController>& c : GameController::Controllers()) ...
//
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

// One button or trigger: its analog value from 0 to 1, and whether it counts as pressed.
struct ControllerButton
{
    float value = 0.0F;
    bool pressed = false;
    // A value above the press threshold (a quarter) counts as pressed.
    void Set(float newValue)
    {
        value = newValue;
        pressed = newValue > 0.25F;
    }
};

// A direction pad or thumbstick: x and y from -1 to 1 (y upwards), and its four directions as
// buttons.
struct ControllerDirectionPad
{
    float x = 0.0F;
    float y = 0.0F;
    ControllerButton up;
    ControllerButton down;
    ControllerButton left;
    ControllerButton right;
    void Set(float newX, float newY)
    {
        x = newX;
        y = newY;
        up.Set(newY > 0.0F ? newY : 0.0F);
        down.Set(newY < 0.0F ? -newY : 0.0F);
        right.Set(newX > 0.0F ? newX : 0.0F);
        left.Set(newX < 0.0F ? -newX : 0.0F);
    }
};

struct GamepadProfile
{
    ControllerDirectionPad dpad;
    ControllerButton buttonA;
    ControllerButton buttonB;
    ControllerButton buttonX;
    ControllerButton buttonY;
    ControllerButton leftShoulder;
    ControllerButton rightShoulder;
};

struct ExtendedGamepadProfile : GamepadProfile
{
    ControllerDirectionPad leftThumbstick;
    ControllerDirectionPad rightThumbstick;
    ControllerButton leftTrigger;
    ControllerButton rightTrigger;
};

struct ControllerVector
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct MotionProfile
{
    ControllerVector gravity;
    ControllerVector userAcceleration;
    ControllerVector rotationRate;
    // x, y, z, w.
    double attitude[4] = {0.0, 0.0, 0.0, 1.0};
};

class GameController
{
public:
    enum Profiles
    {
        kGamepad = 1,
        kExtendedGamepad = 2,
        kMotion = 4,
    };

    // The connected controllers, in the order they connected.
    static std::vector<std::shared_ptr<GameController>> Controllers();
    // The source's side: a new controller with the profiles (a mask of Profiles), and its end.
    static std::shared_ptr<GameController> Connect(int profiles);
    static void Disconnect(const std::shared_ptr<GameController>& controller);
    // Every controller disconnected (tests).
    static void DisconnectAll();

    // The profiles this controller has: null when it has not. An extended gamepad is also read as
    // a plain gamepad.
    ExtendedGamepadProfile* GetExtendedGamepad() { return (m_Profiles & kExtendedGamepad) ? &m_Gamepad : nullptr; }
    GamepadProfile* GetGamepad() { return (m_Profiles & (kGamepad | kExtendedGamepad)) ? &m_Gamepad : nullptr; }
    MotionProfile* GetMotion() { return (m_Profiles & kMotion) ? &m_Motion : nullptr; }

    typedef std::function<void(GameController&)> PauseHandler;
    bool HasPauseHandler() const { return static_cast<bool>(m_PauseHandler); }
    void SetPauseHandler(PauseHandler handler) { m_PauseHandler = std::move(handler); }
    // The source's side: the pause button was pressed (calls the handler, when there is one).
    void PressPause();

private:
    explicit GameController(int profiles) : m_Profiles(profiles) {}

    int m_Profiles;
    ExtendedGamepadProfile m_Gamepad;
    MotionProfile m_Motion;
    PauseHandler m_PauseHandler;
};
