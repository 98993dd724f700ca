/*
 * Turns key, pointer and joystick state into named axes that callers query by name. During a frame
 * the state is recorded first, ProcessInput then merges the joysticks and updates each axis,
 * readers follow, and EndFrame drops what belonged to that frame alone. Axes come from the default
 * tables or from serialized data, where keys are stored by name and converted to codes. Several
 * axes may share a name, and the queries combine them.
 */
#include "Runtime/Objects/Managers/InputManager.h"

#include "Runtime/Core/Hashing/Hash32.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

ORVEX_IMPLEMENT_CLASS(InputManager, InputManager, &InitializeKeyNameMap, nullptr, &CleanupKeyNameMap)

namespace InputManagerDetail
{
// One row of the default axes: the name, the type, the four keys by name, the axis and the tuning.
struct DefaultAxis
{
    const char* name;
    int type;
    // An empty key name becomes code 0, which GetKey reports as not pressed.
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    int axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

// Repeated names are intended: "Horizontal" has one row for keys and one for a joystick, and
// GetAxisRaw takes the stronger. Sensitivity sets the speed of a key axis: at 3 and a frame of
// 0.02 s it gains 0.06 per frame, while at 1000 it would gain 20 and so reaches its limit of 1 at
// once.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 0, 3.0F, 0.001F, 3.0F, true, false},
    {"Vertical", 0, "up", "down", "w", "s", 0, 3.0F, 0.001F, 3.0F, true, false},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
    {"Jump", 0, "space", "", "", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
    {"Mouse X", 1, "", "", "", "", 0, 0.0F, 0.0F, 0.1F, false, false},
    {"Mouse Y", 1, "", "", "", "", 1, 0.0F, 0.0F, 0.1F, false, false},
    {"Mouse ScrollWheel", 1, "", "", "", "", 2, 0.0F, 0.0F, 0.1F, false, false},
    {"Horizontal", 2, "", "", "", "", 0, 0.0F, 0.19F, 1.0F, false, false},
    {"Vertical", 2, "", "", "", "", 1, 0.0F, 0.19F, 1.0F, false, true},
    {"Fire1", 0, "joystick button 0", "", "", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
    {"Fire2", 0, "joystick button 1", "", "", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
    {"Fire3", 0, "joystick button 2", "", "", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
    {"Jump", 0, "joystick button 3", "", "", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
};

// A table of its own, because Transfer also appends just these rows to older stored lists.
const DefaultAxis kSubmitAndCancelAxes[] = {
    {"Submit", 0, "return", "", "joystick button 0", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
    {"Submit", 0, "enter", "", "space", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 0, 1000.0F, 0.001F, 1000.0F, false, false},
};

// Adds to the list without clearing it. Fields the rows do not cover, such as joyNum, stay as the
// InputAxis constructor left them.
void AppendAxes(InputManager::Axes& axes, const DefaultAxis* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const DefaultAxis& row = rows[i];
        InputAxis& axis = axes.emplace_back(row.name);
        axis.type = row.type;
        axis.positiveKey = StringToKey(row.positive);
        axis.negativeKey = StringToKey(row.negative);
        axis.altPositiveKey = StringToKey(row.altPositive);
        axis.altNegativeKey = StringToKey(row.altNegative);
        axis.axis = row.axis;
        axis.gravity = row.gravity;
        axis.dead = row.dead;
        axis.sensitivity = row.sensitivity;
        axis.snap = row.snap;
        axis.invert = row.invert;
    }
}

// A key stored by its name: written and described as the code's name, read back into the code.
template<typename TransferFunction>
void TransferKey(TransferFunction& transfer, int& key, const char* name)
{
    // The text starts as the current key's name, so if the transfer leaves it untouched, 32
    // becomes "space" and then 32 again. An unknown name reads as 0, and so does a code that has
    // no name.
    CoreString text(KeyToString(key));
    transfer.Transfer(text, name, kNotEditableMetaFlag);
    if constexpr (TransferFunction::IsReading())
        key = StringToKey(text.c_str());
}
} // namespace InputManagerDetail

void InputAxis::SetName(const char* name)
{
    // Name and hash have to change together: the look-ups compare hashes first and would miss an
    // axis with a stale one.
    m_Name = name;
    RecomputeNameHash();
}

void InputAxis::RecomputeNameHash()
{
    nameHash = ComputeStringHashFNV(m_Name.c_str());
}

template<typename TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    using InputManagerDetail::TransferKey;
    // The order of the fields below is part of the stored layout, so it must not change for
    // existing data.
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    // The hash is not stored, so it is derived again as soon as the name has been read.
    if constexpr (TransferFunction::IsReading())
        RecomputeNameHash();
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKey(transfer, negativeKey, "negativeButton");
    TransferKey(transfer, positiveKey, "positiveButton");
    TransferKey(transfer, altNegativeKey, "altNegativeButton");
    TransferKey(transfer, altPositiveKey, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", kNotEditableMetaFlag);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    // Pads after the two one-byte flags; the fields that follow are laid out after this padding.
    transfer.Align();
    transfer.Transfer(type, "type", kNotEditableMetaFlag);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

void InputAxis::ApplyGravity(float deltaTime)
{
    if (gravity == 0.0F)
        return;
    const float step = deltaTime * gravity;
    if (value > 0.0F)
        value = value - step > 0.0F ? value - step : 0.0F;
    else if (value < 0.0F)
        value = value + step < 0.0F ? value + step : 0.0F;
}

// Works on the value before inversion: it is flipped back on entry and flipped again at the end,
// so the ramps below need not know about invert.
void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The stored value is the inverted one.
    if (invert)
        value = -value;
    switch (type)
    {
        case kJoystickAxis:
        {
            // Row 0 is the merge of all joysticks, so ProcessInput has to fill it before the axes
            // are updated.
            rawValue = input.GetJoystickPosition(joyNum, axis);
            // The dead zone applies after sensitivity, and the rest is stretched to start at 0:
            // with dead 0.19 a scaled 0.595 gives 0.405 / 0.81 = 0.5, and 1 stays 1.
            const float scaled = rawValue * sensitivity;
            if (scaled > 1.0F)
                value = 1.0F;
            else if (scaled < -1.0F)
                value = -1.0F;
            // A dead zone of the whole range (stored data may hold one) reads 0 rather than 0 / 0.
            else if ((-dead < scaled && scaled < dead) || !(dead < 1.0F))
                value = 0.0F;
            else if (scaled > 0.0F)
                value = (scaled - dead) / (1.0F - dead);
            else
                value = -((-scaled - dead) / (1.0F - dead));
            break;
        }
        case kPointerMovement:
        {
            // Axis 3 is horizontal scrolling; 2 and other numbers read vertical scrolling. The
            // result is neither clamped nor scaled by time, since the source is already the
            // movement of this frame.
            float source;
            if (axis == 0)
                source = input.GetMouseDelta().x;
            else if (axis == 1)
                source = input.GetMouseDelta().y;
            else if (axis == 3)
                source = input.GetMouseScrollDelta().x;
            else
                source = input.GetMouseScrollDelta().y;
            rawValue = source;
            value = source * sensitivity;
            break;
        }
        case kKeyOrButton:
        {
            const bool positive = input.GetKey(positiveKey) || input.GetKey(altPositiveKey);
            const bool negative = input.GetKey(negativeKey) || input.GetKey(altNegativeKey);
            rawValue = 0.0F;
            // Opposite keys together freeze the value where it is, with no gravity, while the raw
            // value reads 0. The break leaves only the switch, so the inversion below still runs.
            if (positive && negative)
                break;
            if (positive)
            {
                // With snap, a change of direction spends this update on going to 0 and ramps from
                // the next one. Without it, gravity helps while the value is still on the wrong
                // side: from -0.5, with both rates 3 and 0.1 s, it goes to -0.2 and then to 0.1.
                if (snap && value < 0.0F)
                    value = 0.0F;
                else
                {
                    value += deltaTime * sensitivity;
                    if (value < 0.0F)
                        value += deltaTime * gravity;
                }
                if (value > 1.0F)
                    value = 1.0F;
                rawValue = 1.0F;
            }
            else if (negative)
            {
                // The mirror image of the positive branch, down to -1.
                if (snap && value > 0.0F)
                    value = 0.0F;
                else
                {
                    value -= deltaTime * sensitivity;
                    if (value > 0.0F)
                        value -= deltaTime * gravity;
                }
                if (value < -1.0F)
                    value = -1.0F;
                rawValue = -1.0F;
            }
            else
                ApplyGravity(deltaTime);
            break;
        }
        default: break;
    }
    if (invert)
    {
        // The raw value is flipped only here, because the three cases above set it afresh from the
        // input.
        value = -value;
        rawValue = -rawValue;
    }
}

InputManager::InputManager(MemoryLabel label)
    : GlobalGameManager(label), m_Axes(label), m_JoystickPositions{}, m_TextFieldInput(false), m_CompositionMode(0),
      m_SimulateMouseWithTouches(true)
{
    // A new manager has usable axes before data is read, and keeps them if the data holds no list.
    CreateDefaultAxes();
}

void InputManager::InitializeDefaults()
{
    m_CompositionString.clear();
    CreateDefaultAxes();
}

void InputManager::CreateDefaultAxes()
{
    // Cleared first, since both the constructor and InitializeDefaults come here and the rows
    // would otherwise double.
    m_Axes.clear();
    InputManagerDetail::AppendAxes(m_Axes, InputManagerDetail::kDefaultAxes,
                                   std::size(InputManagerDetail::kDefaultAxes));
    AddSubmitAndCancelAxes();
}

void InputManager::AddSubmitAndCancelAxes()
{
    InputManagerDetail::AppendAxes(m_Axes, InputManagerDetail::kSubmitAndCancelAxes,
                                   std::size(InputManagerDetail::kSubmitAndCancelAxes));
}

// Call it once the frame's input is recorded and before EndFrame, which clears the pointer
// movement the axes read.
void InputManager::ProcessInput()
{
    // Row 0 takes each axis's strongest joystick; a tie keeps the earlier joystick.
    for (int axis = 0; axis < kJoystickAxes; ++axis)
    {
        // Strength is compared by magnitude but the sign is kept: of 0.6 and -0.8 the merge takes
        // -0.8. A value written to row 0 directly is overwritten here.
        float merged = 0.0F;
        for (int row = 1; row < kJoystickRows; ++row)
        {
            if (std::fabs(m_JoystickPositions[row][axis]) > std::fabs(merged))
                merged = m_JoystickPositions[row][axis];
        }
        m_JoystickPositions[0][axis] = merged;
    }
    const TimeManager* time = GetTimeManagerIfExists();
    // Without a time manager key axes do not ramp, but raw values, joysticks and pointer movement
    // still update.
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0F;
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Held keys and joystick positions carry over to the next frame; only presses, releases and
// movement are dropped.
void InputManager::EndFrame()
{
    m_PressedKeys.reset();
    m_ReleasedKeys.reset();
    m_MouseDelta = Vector2f();
    m_ScrollDelta = Vector2f();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.value = 0.0F;
        axis.rawValue = 0.0F;
    }
    // Held keys are dropped without being marked as released, so GetKeyUp stays silent, and the
    // next report of such a key as down counts as a new press.
    m_HeldKeys.reset();
    m_PressedKeys.reset();
    m_ReleasedKeys.reset();
    for (auto& row : m_JoystickPositions)
    {
        for (float& position : row)
            position = 0.0F;
    }
    m_MouseDelta = Vector2f();
    m_ScrollDelta = Vector2f();
}

void InputManager::SetKeyState(int key, bool down)
{
    if (key < 0 || key >= kKeyCodeCount)
        return;
    if (down)
    {
        // Only a change from up to down is a press, so repeated reports of a held key do not count
        // again.
        if (!m_HeldKeys[key])
            m_PressedKeys.set(key);
        m_HeldKeys.set(key);
    }
    else
    {
        if (m_HeldKeys[key])
            m_ReleasedKeys.set(key);
        m_HeldKeys.reset(key);
    }
}

bool InputManager::GetKey(int key) const
{
    // The pressed bit counts too, so a key that went down and up within one frame still reads as
    // held until EndFrame. Code 0 means no key and is refused.
    return key > 0 && key < kKeyCodeCount && (m_HeldKeys[key] || m_PressedKeys[key]);
}

bool InputManager::GetKeyDown(int key) const
{
    return key > 0 && key < kKeyCodeCount && m_PressedKeys[key];
}

bool InputManager::GetKeyUp(int key) const
{
    return key > 0 && key < kKeyCodeCount && m_ReleasedKeys[key];
}

float InputManager::GetAxisRaw(const char* name) const
{
    // The hash is a quick filter; the string comparison after it rules out names that merely share
    // a hash.
    const UInt32 hash = ComputeStringHashFNV(name);
    float reading = 0.0F;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.nameHash != hash || std::strcmp(axis.m_Name.c_str(), name) != 0)
            continue;
        // Key axes give their unramped -1, 0 or 1, the others their value after sensitivity and
        // dead zone. The strongest reading wins and a tie keeps the earlier axis, so a key at 1
        // beats a joystick at -0.4.
        const float candidate = axis.type == InputAxis::kKeyOrButton ? axis.rawValue : axis.value;
        if (std::fabs(candidate) > std::fabs(reading))
            reading = candidate;
    }
    return reading;
}

// Reads the key bits directly, so it does not depend on ProcessInput, but a press is gone after
// EndFrame. Axes of the name that are not key axes are skipped, and a negative key counts like a
// positive one.
bool InputManager::GetButtonDown(const char* name) const
{
    const UInt32 hash = ComputeStringHashFNV(name);
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.type != InputAxis::kKeyOrButton || axis.nameHash != hash ||
            std::strcmp(axis.m_Name.c_str(), name) != 0)
            continue;
        if (GetKeyDown(axis.positiveKey) || GetKeyDown(axis.negativeKey) || GetKeyDown(axis.altPositiveKey) ||
            GetKeyDown(axis.altNegativeKey))
            return true;
    }
    return false;
}

float InputManager::GetJoystickPosition(int row, int axis) const
{
    // Row and axis may come from stored joyNum and axis fields, so numbers outside the table read
    // as 0.
    if (row < 0 || row >= kJoystickRows || axis < 0 || axis >= kJoystickAxes)
        return 0.0F;
    return m_JoystickPositions[row][axis];
}

void InputManager::SetJoystickPosition(int row, int axis, float value)
{
    if (row < 0 || row >= kJoystickRows || axis < 0 || axis >= kJoystickAxes)
        return;
    m_JoystickPositions[row][axis] = value;
}

template<typename TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // No references: the remap only brings every name hash up to date.
    if constexpr (TransferFunction::IsRemapping())
    {
        for (InputAxis& axis : m_Axes)
            axis.RecomputeNameHash();
    }
    else
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Axes, "m_Axes", kNotEditableMetaFlag);
        // Axes stored before Submit and Cancel existed lack them; a list that was not stored at
        // all keeps the defaults, which have them.
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        {
            // Has to follow the transfer of m_Axes directly, as it asks about the last field. A
            // version 1 list of 15 axes, for example, grows to 18.
            if (transfer.DidReadLastField() && transfer.IsVersionAtMost(1))
                AddSubmitAndCancelAxes();
        }
    }
}

ORVEX_IMPLEMENT_SERIALIZE(InputManager)

InputManager& GetInputManager()
{
    // Dereferences the slot unchecked, so the manager must already be loaded; callers that cannot
    // be sure use GetInputManagerIfExists.
    return *static_cast<InputManager*>(GetManagerFromTable(InputManager::kManagerTableSlot));
}

InputManager* GetInputManagerIfExists()
{
    return static_cast<InputManager*>(PeekManagerTable(InputManager::kManagerTableSlot));
}
