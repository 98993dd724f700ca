#pragma once
// InputManager: the device input of the current frame and the game's named input axes. The
// platform writes raw state into it before each frame (keys going down and up, the pointer and its
// movement, scroll movement, joystick positions); the player loop calls ProcessInput once per
// frame before scripts run, scripts ask for keys, buttons and axes by name, and EndFrame clears
// the per-frame parts at the end of the frame:
//   input.SetKeyState(StringToKey("right"), true);
//   input.ProcessInput();
//   float x = input.GetAxisRaw("Horizontal");
//   input.EndFrame();
//
// Held keys, the pointer position, joystick positions and axis values persist across frames; the
// pressed and released sets and the pointer and scroll deltas last one frame. Pointer positions are
// pixels from the bottom-left corner (y upwards). The axis list is the only serialized field; data
// that lacks axes or comes from an old version is filled in from the default list. Main thread only.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/InputKeyNames.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"

#include <bitset>

class InputManager;

// One named axis: a pair of key directions with optional alternates, the pointer's movement, or a
// joystick axis.
struct InputAxis
{
    enum Type : int
    {
        kKeyOrButton = 0,
        kPointerMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis() = default;
    explicit InputAxis(const char* name) { SetName(name); }
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Steps the reading by the frame's delta time.
    virtual void Update(const InputManager& input, float deltaTime);

    const CoreString& GetName() const { return m_Name; }
    void SetName(const char* name);
    UInt32 GetNameHash() const { return nameHash; }
    void RecomputeNameHash();

    static const char* GetTypeString() { return "InputAxis"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    CoreString m_Name;
    UInt32 nameHash = 0;
    // Display texts; nothing reads them at run time.
    CoreString descriptiveName;
    CoreString descriptiveNegativeName;
    // Key codes (stored as key names).
    int positiveKey = 0;
    int negativeKey = 0;
    int altPositiveKey = 0;
    int altNegativeKey = 0;
    // The joystick row read by joystick axes (0: all joysticks).
    int joyNum = 0;
    int type = kKeyOrButton;
    float value = 0.0F;
    float rawValue = 0.0F;
    // Which pointer or joystick axis is read.
    int axis = 0;
    // Key axes: speed back to 0, per second.
    float gravity = 0.0F;
    // Joystick dead zone.
    float dead = 0.001F;
    // Key axes: speed towards ±1 per second; other axes: a scale factor.
    float sensitivity = 0.1F;
    // Key axes: jump to 0 when the opposite direction is pressed.
    bool snap = false;
    bool invert = false;

private:
    // Returns a positive or negative reading towards 0 by deltaTime x gravity, stopping at 0.
    void ApplyGravity(float deltaTime);
};

class InputManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(InputManager)),
        // Row 0 merges the joysticks; rows 1 to 11 are joysticks 1 to 11.
        kJoystickRows = 12,
        kJoystickAxes = 28,
    };

    typedef dynamic_array<InputAxis> Axes;

    // The default axes, clear key sets, the pointer and joysticks at 0.
    explicit InputManager(MemoryLabel label);

    // The default axes and an empty composition string.
    void InitializeDefaults() override;
    // Resets the readings (ResetInputAxes).
    void CheckConsistency() override { ResetInputAxes(); }

    // Once per frame before scripts: merges the joysticks into row 0, then updates every axis with
    // the time manager's frame delta.
    void ProcessInput();
    // Clears the pressed and released sets and the pointer and scroll deltas.
    void EndFrame();
    // Zeroes every axis reading, the key sets, the joysticks and the pointer and scroll deltas
    // (the pointer position stays).
    void ResetInputAxes();

    // Keys: down marks a key that was not held as pressed this frame, up marks a held key as
    // released; codes out of range are ignored.
    void SetKeyState(int key, bool down);
    // Held, or pressed this frame (a press and release within one frame reads as held). Key 0
    // ("none") is never held.
    bool GetKey(int key) const;
    bool GetKeyDown(int key) const;
    bool GetKeyUp(int key) const;
    // A key or mouse button held, pressed or released this frame, or the pointer or the scroll
    // wheel moved this frame, or a joystick is off its rest.
    bool HasActivity() const
    {
        if (m_HeldKeys.any() || m_PressedKeys.any() || m_ReleasedKeys.any() || m_MouseDelta.x != 0.0F ||
            m_MouseDelta.y != 0.0F || m_ScrollDelta.x != 0.0F || m_ScrollDelta.y != 0.0F)
            return true;
        // A joystick away from its rest.
        for (const auto& row : m_JoystickPositions)
            for (float value : row)
                if (value != 0.0F)
                    return true;
        return false;
    }

    // The strongest reading of the axes of that name (a key axis's raw -1, 0 or 1, the value of the
    // others); a later axis wins only with a strictly larger magnitude. 0 for an unknown name.
    float GetAxisRaw(const char* name) const;
    // Whether any key of a key axis of that name was pressed this frame.
    bool GetButtonDown(const char* name) const;

    // Out-of-range rows and axes read 0 and are not written.
    float GetJoystickPosition(int row, int axis) const;
    void SetJoystickPosition(int row, int axis, float value);

    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetMouseScrollDelta() const { return m_ScrollDelta; }
    void SetMouseScrollDelta(const Vector2f& delta) { m_ScrollDelta = delta; }

    const CoreString& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const CoreString& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    int GetIMECompositionMode() const { return m_CompositionMode; }
    void SetIMECompositionMode(int mode) { m_CompositionMode = mode; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    // While set the platform drives keys "mouse 0" to "mouse 2" from the number of touches.
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    Axes& GetAxes() { return m_Axes; }
    const Axes& GetAxes() const { return m_Axes; }
    // Replaces the list by the eighteen default axes (the last three by AddSubmitAndCancelAxes).
    void CreateDefaultAxes();
    // Appends the two Submit axes and the Cancel axis.
    void AddSubmitAndCancelAxes();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    typedef std::bitset<kKeyCodeCount> KeySet;

    Axes m_Axes;
    KeySet m_HeldKeys;
    KeySet m_PressedKeys;
    KeySet m_ReleasedKeys;
    Vector2f m_MouseDelta;
    Vector2f m_ScrollDelta;
    Vector2f m_MousePosition;
    float m_JoystickPositions[kJoystickRows][kJoystickAxes];
    CoreString m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput;
    int m_CompositionMode;
    bool m_SimulateMouseWithTouches;
};

// The manager of manager-table slot 1; it must be loaded.
InputManager& GetInputManager();
// The same, or null before the managers are loaded.
InputManager* GetInputManagerIfExists();
