/*
 * Checks the menu path and order attached to the UI component classes against a fixed table. For
 * each row the test finds the class by namespace and name in the UI image, reads its custom
 * attributes of the menu path class, and compares the single one found. It ends with a class that
 * has no such attribute, which must give an empty array. A component whose menu path or order
 * changes needs its row changed too.
 */
#include "Scripts/Engine/Core/ScriptAttributes.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <gtest/gtest.h>

#include <string>

namespace ComponentMenuTests
{
// Initialised before main runs, so the environment is registered before the tests start; the
// pointer itself is not used again here.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

// Every component class of the UI library names its menu path and order, read as a script reads
// a class's custom attributes.
TEST(ComponentMenu, TheUIComponentsCarryTheirMenuPathsAndOrders)
{
    // Lives to the end of the test, so all the class lookups below happen while it exists.
    MonoTest::ScopedMonoManager manager{{"OrvexEngine.dll", OrvexEngine::EventSystems::kUIImage}};
    struct Entry
    {
        const char* namespaceName;
        const char* className;
        const char* menuPath;
        int order;
    };
    // Orders need not be unique: Mask and RectMask2D share 13, Toggle and InputField share 31, and
    // the Event rows all have 0.
    const Entry table[] = {
        {"OrvexEngine.EventSystems", "EventSystem", "Event/Event System", 0},
        {"OrvexEngine.EventSystems", "EventTrigger", "Event/Event Trigger", 0},
        {"OrvexEngine.EventSystems", "StandaloneInputModule", "Event/Standalone Input Module", 0},
        {"OrvexEngine.EventSystems", "TouchInputModule", "Event/Touch Input Module", 0},
        {"OrvexEngine.EventSystems", "Physics2DRaycaster", "Event/Physics 2D Raycaster", 0},
        {"OrvexEngine.EventSystems", "PhysicsRaycaster", "Event/Physics Raycaster", 0},
        {"OrvexEngine.UI", "GraphicRaycaster", "Event/Graphic Raycaster", 0},
        {"OrvexEngine.UI", "Text", "UI/Text", 10},
        {"OrvexEngine.UI", "Image", "UI/Image", 11},
        {"OrvexEngine.UI", "RawImage", "UI/Raw Image", 12},
        {"OrvexEngine.UI", "Mask", "UI/Mask", 13},
        {"OrvexEngine.UI", "RectMask2D", "UI/2D Rect Mask", 13},
        {"OrvexEngine.UI", "Shadow", "UI/Effects/Shadow", 14},
        {"OrvexEngine.UI", "Outline", "UI/Effects/Outline", 15},
        {"OrvexEngine.UI", "PositionAsUV1", "UI/Effects/Position As UV1", 16},
        {"OrvexEngine.UI", "Button", "UI/Button", 30},
        {"OrvexEngine.UI", "Toggle", "UI/Toggle", 31},
        {"OrvexEngine.UI", "InputField", "UI/Input Field", 31},
        {"OrvexEngine.UI", "ToggleGroup", "UI/Toggle Group", 32},
        {"OrvexEngine.UI", "Slider", "UI/Slider", 33},
        {"OrvexEngine.UI", "Scrollbar", "UI/Scrollbar", 34},
        {"OrvexEngine.UI", "Dropdown", "UI/Dropdown", 35},
        {"OrvexEngine.UI", "ScrollRect", "UI/Scroll Rect", 37},
        {"OrvexEngine.UI", "Selectable", "UI/Selectable", 70},
        {"OrvexEngine.UI", "CanvasScaler", "Layout/Canvas Scaler", 101},
        {"OrvexEngine.UI", "LayoutElement", "Layout/Layout Element", 140},
        {"OrvexEngine.UI", "ContentSizeFitter", "Layout/Content Size Fitter", 141},
        {"OrvexEngine.UI", "AspectRatioFitter", "Layout/Aspect Ratio Fitter", 142},
        {"OrvexEngine.UI", "HorizontalLayoutGroup", "Layout/Horizontal Layout Group", 150},
        {"OrvexEngine.UI", "VerticalLayoutGroup", "Layout/Vertical Layout Group", 151},
        {"OrvexEngine.UI", "GridLayoutGroup", "Layout/Grid Layout Group", 152},
    };
    Kestro::Class* menuClass = Kestro::ClassOf<OrvexEngine::ComponentMenuPathAttribute*>();
    for (const Entry& entry : table)
    {
        // Adds the class name to failure messages, since all rows fail at the same source lines.
        SCOPED_TRACE(entry.className);
        ScriptingClassPtr klass =
            GetScriptingClass(OrvexEngine::EventSystems::kUIImage, entry.namespaceName, entry.className);
        // ASSERT ends the test at a missing class, because the attribute query below needs a real
        // one.
        ASSERT_NE(nullptr, klass);
        Kestro::ArrayRef<Kestro::AttributeObject*> found = OrvexEngine::GetCustomAttributes(klass, menuClass);
        // Exactly one attribute is required, so a duplicate fails as well as a missing one, and
        // GetAt(0) is not reached on an empty array.
        ASSERT_EQ(1, found.Length());
        auto* menu = static_cast<OrvexEngine::ComponentMenuPathAttribute*>(found.GetAt(0));
        // EXPECT lets the loop go on, so one run reports a wrong path, a wrong order and
        // mismatches in later rows together.
        EXPECT_EQ(entry.menuPath, menu->get_menuPath()->ToUTF8());
        EXPECT_EQ(entry.order, menu->get_order());
    }
    // A class without the attribute reads none (an empty array), and the base of the controls
    // carries only its own.
    ScriptingClassPtr canvasRenderer =
        GetScriptingClass(OrvexEngine::EventSystems::kUIImage, "OrvexEngine.UI", "MaskableGraphic");
    // The class looked up is MaskableGraphic. It must be found, or the empty result below would
    // prove nothing.
    ASSERT_NE(nullptr, canvasRenderer);
    Kestro::ArrayRef<Kestro::AttributeObject*> none = OrvexEngine::GetCustomAttributes(canvasRenderer, menuClass);
    // Finding nothing must still yield an array object, so null is ruled out before the length is
    // read.
    ASSERT_TRUE(none);
    EXPECT_EQ(0, none.Length());
}
} // namespace ComponentMenuTests
