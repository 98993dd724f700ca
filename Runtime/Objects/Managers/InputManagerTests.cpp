#include "Runtime/Objects/Managers/InputManager.h"

#include "Runtime/Core/Hashing/Hash32.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace InputManagerTests
{
// An input manager and a time manager in its slot whose frames last 0.1 s.
class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Time =
            static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInTable(TimeManager::kManagerTableSlot, m_Time);
        m_Time->SetCaptureFramerate(10);
        m_Input = NewInput();
    }
    void TearDown() override
    {
        for (InputManager* input : m_Inputs)
            DestroySingleObject(input);
        DestroySingleObject(m_Time);
    }

    InputManager* NewInput()
    {
        m_Inputs.push_back(static_cast<InputManager*>(
            Object::Produce(ClassID(InputManager), 0, kMemBaseObject, kCreateObjectDefault)));
        return m_Inputs.back();
    }

    void Key(const char* name, bool down) { m_Input->SetKeyState(StringToKey(name), down); }

    // One frame: the time step, the input stage, then the end of the frame.
    void Frame()
    {
        m_Time->Update();
        m_Input->ProcessInput();
        m_Input->EndFrame();
    }

    const InputAxis& Axis(int index) const { return m_Input->GetAxes()[index]; }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    std::vector<InputManager*> m_Inputs;
};

TEST(InputKeyNames, NamesAndCodesMapBothWays)
{
    const std::pair<const char*, int> kCases[] = {
        {"backspace", 8},
        {"escape", 27},
        {"space", 32},
        {"!", 33},
        {"%", 0},
        {"&", 38},
        {"@", 64},
        {"A", 0},
        {"[", 91},
        {"`", 96},
        {"a", 97},
        {"z", 122},
        {"delete", 127},
        {"world 0", 160},
        {"world 95", 255},
        {"[0]", 256},
        {"[.]", 266},
        {"equals", 272},
        {"up", 273},
        {"page down", 281},
        {"f1", 282},
        {"f15", 296},
        {"numlock", 300},
        {"undo", 322},
        {"mouse 0", 323},
        {"mouse 6", 329},
        {"joystick button 0", 330},
        {"joystick button 19", 349},
        {"joystick 1 button 0", 350},
        {"joystick 3 button 7", 397},
        {"joystick 11 button 19", 569},
        {"Space", 0},
        {"", 0},
        {"mouse 7", 0},
        {"joystick 12 button 0", 0},
    };
    // With the class's map and with the table searched.
    for (bool withMap : {true, false})
    {
        if (!withMap)
            CleanupKeyNameMap();
        for (const auto& [name, code] : kCases)
        {
            EXPECT_EQ(code, StringToKey(name)) << name;
            if (code != 0)
            {
                EXPECT_STREQ(name, KeyToString(code));
            }
        }
    }
    InitializeKeyNameMap();

    std::set<std::string> names;
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        const std::string name = KeyToString(code);
        if (name.empty())
            continue;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(code, StringToKey(name.c_str())) << name;
    }
    for (int code : {-1, 0, 37, 65, 128, 297, 570, 600})
        EXPECT_STREQ("", KeyToString(code)) << code;
}

TEST_F(InputManagerTest, KeysReadHeldPressedAndReleasedForOneFrame)
{
    const int key = StringToKey("space");
    struct Case
    {
        std::vector<bool> changes;
        bool held, pressed, released;
    };
    const Case kCases[] = {
        {{true, false}, true, true, true}, // pressed and released within the frame
        {{true, true}, true, true, false}, // down twice: pressed once
        {{false}, false, false, false},    // up on a key not held
    };
    for (const Case& c : kCases)
    {
        for (bool down : c.changes)
            m_Input->SetKeyState(key, down);
        EXPECT_EQ(c.held, m_Input->GetKey(key));
        EXPECT_EQ(c.pressed, m_Input->GetKeyDown(key));
        EXPECT_EQ(c.released, m_Input->GetKeyUp(key));
        m_Input->EndFrame();
        EXPECT_FALSE(m_Input->GetKeyDown(key));
        EXPECT_FALSE(m_Input->GetKeyUp(key));
        // Only a key still down stays held.
        EXPECT_EQ(c.changes.back(), m_Input->GetKey(key));
        m_Input->SetKeyState(key, false);
        m_Input->EndFrame();
    }
    // Codes out of range and "none" are never held.
    for (int code : {-1, 0, 570})
    {
        m_Input->SetKeyState(code, true);
        EXPECT_FALSE(m_Input->GetKey(code)) << code;
    }
}

TEST_F(InputManagerTest, KeyAxesMoveBySensitivityReturnByGravityAndSnap)
{
    Frame();
    Key("right", true);
    Frame();
    EXPECT_FLOAT_EQ(0.3F, Axis(0).value);
    Frame();
    EXPECT_FLOAT_EQ(0.6F, Axis(0).value);
    EXPECT_EQ(1.0F, m_Input->GetAxisRaw("Horizontal"));
    Key("right", false);
    Frame();
    EXPECT_FLOAT_EQ(0.3F, Axis(0).value);
    Frame();
    EXPECT_EQ(0.0F, Axis(0).value);
    EXPECT_EQ(0.0F, m_Input->GetAxisRaw("Horizontal"));

    // Both directions held: the value stays, the raw reading is 0.
    Key("d", true);
    Frame();
    Frame();
    Key("a", true);
    Frame();
    EXPECT_FLOAT_EQ(0.6F, Axis(0).value);
    EXPECT_EQ(0.0F, Axis(0).rawValue);
    // Snap: the opposite direction alone sets a positive value to 0 at once.
    Key("d", false);
    Frame();
    EXPECT_EQ(0.0F, Axis(0).value);
    EXPECT_EQ(-1.0F, m_Input->GetAxisRaw("Horizontal"));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(-1.0F, Axis(0).value);
}

TEST_F(InputManagerTest, JoystickAxesApplyTheDeadZoneScaleAndInversion)
{
    struct Case
    {
        float position;
        float horizontal;
    };
    const Case kCases[] = {{0.15F, 0.0F},    {0.595F, 0.5F}, {1.5F, 1.0F},
                           {-0.595F, -0.5F}, {-3.0F, -1.0F}, {0.19F, 0.0F}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.position);
        m_Input->SetJoystickPosition(1, 0, c.position);
        m_Input->SetJoystickPosition(1, 1, c.position);
        Frame();
        EXPECT_NEAR(c.horizontal, Axis(9).value, 1e-6);
        EXPECT_NEAR(-c.horizontal, Axis(10).value, 1e-6);
        EXPECT_NEAR(-c.position, Axis(10).rawValue, 1e-6);
    }

    // A dead zone of the whole range reads 0 within it.
    m_Input->GetAxes()[9].dead = 1.0F;
    m_Input->SetJoystickPosition(1, 0, 1.0F);
    Frame();
    EXPECT_EQ(0.0F, Axis(9).value);
    m_Input->GetAxes()[9].dead = 0.19F;

    // The keyboard's -1, 0 or 1 unless the joystick reading is strictly larger.
    m_Input->SetJoystickPosition(1, 0, 0.595F);
    Frame();
    EXPECT_NEAR(0.5F, m_Input->GetAxisRaw("Horizontal"), 1e-6);
    Key("left", true);
    Frame();
    EXPECT_EQ(-1.0F, m_Input->GetAxisRaw("Horizontal"));
    EXPECT_EQ(0.0F, m_Input->GetAxisRaw("No such axis"));
}

TEST_F(InputManagerTest, JoysticksMergeIntoTheStrongestReadingWithTiesToTheEarlier)
{
    m_Input->SetJoystickPosition(2, 4, -0.8F);
    m_Input->SetJoystickPosition(5, 4, 0.8F);
    m_Input->SetJoystickPosition(3, 5, 0.3F);
    m_Input->SetJoystickPosition(11, 5, -0.4F);
    m_Input->SetJoystickPosition(12, 0, 1.0F);
    m_Input->SetJoystickPosition(1, 28, 1.0F);
    m_Input->ProcessInput();
    EXPECT_EQ(-0.8F, m_Input->GetJoystickPosition(0, 4));
    EXPECT_EQ(-0.4F, m_Input->GetJoystickPosition(0, 5));
    EXPECT_EQ(0.0F, m_Input->GetJoystickPosition(0, 0));
    EXPECT_EQ(0.0F, m_Input->GetJoystickPosition(12, 0));
    EXPECT_EQ(0.0F, m_Input->GetJoystickPosition(1, 28));
}

TEST_F(InputManagerTest, PointerAxesScaleTheFramesMovementAndResetsKeepThePointer)
{
    m_Input->SetMouseDelta(Vector2f(10.0F, -20.0F));
    m_Input->SetMouseScrollDelta(Vector2f(0.0F, 3.0F));
    m_Input->SetMousePosition(Vector2f(100.0F, 200.0F));
    Frame();
    EXPECT_FLOAT_EQ(1.0F, m_Input->GetAxisRaw("Mouse X"));
    EXPECT_FLOAT_EQ(-2.0F, m_Input->GetAxisRaw("Mouse Y"));
    EXPECT_FLOAT_EQ(0.3F, m_Input->GetAxisRaw("Mouse ScrollWheel"));

    m_Input->EndFrame();
    Frame();
    EXPECT_EQ(0.0F, m_Input->GetAxisRaw("Mouse X"));
    EXPECT_EQ(Vector2f(100.0F, 200.0F), m_Input->GetMousePosition());

    Key("up", true);
    m_Input->SetJoystickPosition(3, 1, 0.5F);
    Frame();
    m_Input->ResetInputAxes();
    EXPECT_EQ(0.0F, Axis(1).value);
    EXPECT_FALSE(m_Input->GetKey(StringToKey("up")));
    EXPECT_EQ(0.0F, m_Input->GetJoystickPosition(3, 1));
    EXPECT_EQ(Vector2f(100.0F, 200.0F), m_Input->GetMousePosition());
}

TEST_F(InputManagerTest, ButtonsGoDownByAnyKeyOfTheirKeyAxes)
{
    const char* kFire1Keys[] = {"left ctrl", "mouse 0", "joystick button 0"};
    for (const char* key : kFire1Keys)
    {
        Key(key, true);
        EXPECT_TRUE(m_Input->GetButtonDown("Fire1")) << key;
        EXPECT_EQ(std::string(key) == "joystick button 0", m_Input->GetButtonDown("Submit")) << key;
        m_Input->EndFrame();
        EXPECT_FALSE(m_Input->GetButtonDown("Fire1")) << key;
        Key(key, false);
    }
    EXPECT_FALSE(m_Input->GetButtonDown("Mouse X"));
}

TEST_F(InputManagerTest, TheDefaultAxesAreEighteenInTheirOrder)
{
    std::vector<std::string> names;
    for (const InputAxis& axis : m_Input->GetAxes())
        names.push_back(axis.GetName().c_str());
    EXPECT_EQ((std::vector<std::string>{"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X",
                                        "Mouse Y", "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2",
                                        "Fire3", "Jump", "Submit", "Submit", "Cancel"}),
              names);
    const InputAxis& submit = Axis(16);
    EXPECT_EQ(StringToKey("enter"), submit.positiveKey);
    EXPECT_EQ(StringToKey("space"), submit.altPositiveKey);
    EXPECT_EQ(0, submit.negativeKey);
    EXPECT_EQ(1000.0F, submit.gravity);
    EXPECT_EQ(0.19F, Axis(9).dead);
    EXPECT_TRUE(Axis(10).invert);
}

TEST_F(InputManagerTest, AxesAreStoredWithKeyNamesThroughEveryBackend)
{
    InputManager::Axes& axes = m_Input->GetAxes();
    axes.resize(2);
    axes[1].SetName("Zoom");
    axes[1].descriptiveName = "zoom in";
    axes[1].negativeKey = StringToKey("joystick 3 button 7");
    const std::vector<UInt8> written = WriteObjectBytes(*m_Input);

    StoredBytes expected;
    expected.Int32(2);
    expected.String("Horizontal").String("").String("").String("left").String("right").String("a").String("d");
    expected.Value(3.0F).Value(0.001F).Value(3.0F).Value(UInt8(1)).Value(UInt8(0)).Align().Int32(0).Int32(0).Int32(0);
    expected.String("Zoom").String("zoom in").String("").String("joystick 3 button 7").String("up").String("s");
    expected.String("w").Value(3.0F).Value(0.001F).Value(3.0F).Value(UInt8(1)).Value(UInt8(0)).Align();
    expected.Int32(0).Int32(0).Int32(0);
    EXPECT_EQ(expected.Bytes(), written);

    for (bool swapped : {false, true})
    {
        InputManager* copy = NewInput();
        std::vector<UInt8> bytes = written;
        if (swapped)
        {
            StoredBytes big(true);
            big.Int32(1).String("Zoom").String("").String("").String("joystick 3 button 7").String("").String("");
            big.String("").Value(0.0F).Value(0.001F).Value(0.1F).Value(UInt8(0)).Value(UInt8(0)).Align();
            big.Int32(0).Int32(0).Int32(0);
            bytes = big.Bytes();
        }
        ReadObjectBytes(*copy, bytes, swapped ? UInt32(kSwapEndianess) : 0u, swapped);
        const InputAxis& zoom = copy->GetAxes()[swapped ? 0 : 1];
        EXPECT_EQ(ComputeStringHashFNV("Zoom"), zoom.GetNameHash());
        EXPECT_EQ(397, zoom.negativeKey);
        EXPECT_EQ(size_t(swapped ? 1 : 2), copy->GetAxes().size());
        copy->SetKeyState(397, true);
        copy->ProcessInput();
        EXPECT_EQ(-1.0F, copy->GetAxisRaw("Zoom"));
    }

    TypeTree tree;
    BuildObjectTypeTree(*m_Input, tree);
    const std::string description = DescribeTypeTree(tree);
    EXPECT_EQ("Base InputManager v2 0x8000\n m_Axes vector 0x8800\n", description.substr(0, 50));
    EXPECT_NE(std::string::npos, description.find("   data InputAxis v3 0x8800\n")) << description;
    EXPECT_NE(std::string::npos, description.find("    positiveButton string 0x8800\n")) << description;
}

TEST_F(InputManagerTest, OlderDataGainsTheSubmitAndCancelAxes)
{
    InputManager::Axes& axes = m_Input->GetAxes();
    axes.resize(2);
    axes[0].SetName("Left");
    axes[1].SetName("Right");
    TypeTree stored;
    BuildObjectTypeTree(*m_Input, stored);
    const std::vector<UInt8> bytes = WriteObjectBytes(*m_Input);

    for (SInt16 version : {2, 1})
    {
        stored.GetNode(0).m_Version = version;
        InputManager* read = NewInput();
        read->InitializeDefaults();
        ReadObjectConverted(*read, stored, bytes);
        std::vector<std::string> names;
        for (const InputAxis& axis : read->GetAxes())
            names.push_back(axis.GetName().c_str());
        const std::vector<std::string> expected =
            version == 1 ? std::vector<std::string>{"Left", "Right", "Submit", "Submit", "Cancel"}
                         : std::vector<std::string>{"Left", "Right"};
        EXPECT_EQ(expected, names) << version;
    }

    // A stored axis that lacks fields keeps the default axis's values at its place.
    TypeTree bare;
    bare.SetTypeName(bare.Root(), "InputManager");
    bare.SetFieldName(bare.Root(), "Base");
    InputManager* read = NewInput();
    read->InitializeDefaults();
    ReadObjectConverted(*read, bare, std::vector<UInt8>(4, 0));
    EXPECT_EQ(18u, read->GetAxes().size());
}
} // namespace InputManagerTests
