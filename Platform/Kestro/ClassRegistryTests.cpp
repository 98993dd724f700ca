/*
 * Registers a small set of script classes and checks what the class registry reports about them.
 * The structs at the top give the C++ layout, and the KESTRO_CLASS blocks describe the same types
 * to the runtime, so the tests can compare class, field and method data with the real C++ types.
 * The tests share these registrations and look classes up through ClassOf, by image and name, or
 * through the core library. Names, field order, counts and flags in the registrations are asserted
 * literally further down, so a change there needs a matching change in the tests.
 */
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Image.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"

#include <string>
#include <vector>

namespace ClassRegistryTests
{
using Kestro::ClassOf;

struct SerializeField : Kestro::AttributeObject
{};
struct IShape : Kestro::Interface
{};
struct IRound : Kestro::Interface
{};

// Two 4-byte floats without padding: the value is 8 bytes and y starts at byte 4, figures the
// value type test relies on.
struct Vector2
{
    float x;
    float y;
};

// On is 3 rather than 1, so a test that reads it back can tell the stored value from the position
// of the constant. The uint8_t base shows up later as the enum base class and as a value size of
// 1.
enum class Mode : std::uint8_t
{
    Off = 0,
    On = 3,
};

// The fields cover one kind of type each: a string, an integer, a struct, a native pointer, an
// enum, a list and a static reference. Area and Scale are plain C++ member functions; whether the
// runtime treats them as virtual depends on the flags given at registration.
struct Shape : Kestro::Object
{
    Kestro::String* m_Name;
    std::int32_t m_Corners;
    Vector2 m_Origin;
    void* m_Native;
    Mode m_Mode;
    Kestro::ListRef<Shape*> m_Children;
    static Shape* s_Default;

    std::int32_t Area() const { return 1; }
    std::int32_t Scale(std::int32_t factor) const { return factor; }
    static Shape* Make() { return nullptr; }
};
Shape* Shape::s_Default = nullptr;

// Overrides Area for the runtime by registering a method of the same name. Scale is left to Shape,
// which lets the lookup tests tell inherited methods from own ones.
struct Circle : Shape
{
    float m_Radius;
    std::int32_t Area() const { return 3; }
    struct Inner : Kestro::Object
    {};
};

// A game image that defines a class with the core library's System.Object name.
struct GameObjectNamesake : Kestro::Object
{};

KESTRO_CLASS(SerializeField, Kestro::AttributeObject, KestroTest::kTestImage, "Tests", "SerializeField") {}
KESTRO_CLASS(IShape, void, KestroTest::kTestImage, "Tests", "IShape")
{
    c.AbstractMethod<std::int32_t()>("Area");
}
// An interface that extends another one. Circle names only IRound itself, but reaches IShape both
// through this line and through Shape.
KESTRO_CLASS(IRound, void, KestroTest::kTestImage, "Tests", "IRound")
{
    c.Implements<IShape>();
}
// No base is named, so the parent follows from the kind of type: the tests expect ValueType here,
// Enum for Mode and no parent for the interfaces.
KESTRO_CLASS(Vector2, void, KestroTest::kTestImage, "Tests", "Vector2")
{
    c.Field("x", &Vector2::x);
    c.Field("y", &Vector2::y);
}
KESTRO_CLASS(Mode, void, KestroTest::kTestImage, "Tests", "Mode")
{
    c.Value("Off", Mode::Off);
    c.Value("On", Mode::On);
}
KESTRO_CLASS(Shape, Kestro::Object, KestroTest::kTestImage, "Tests", "Shape")
{
    // These two flags are compared for equality in the subclass test, so adding a flag here breaks
    // that test.
    c.Flags(Kestro::kClassSerializable | Kestro::kClassAbstract);
    c.Implements<IShape>();
    c.Field("m_Name", &Shape::m_Name);
    // The attribute belongs to this field alone. The tests check that neither m_Name nor the class
    // Shape reports it.
    c.Field("m_Corners", &Shape::m_Corners, Kestro::kFieldPrivate).AddAttribute(ClassOf<SerializeField>());
    c.Field("m_Origin", &Shape::m_Origin);
    c.Field("m_Native", &Shape::m_Native, Kestro::kFieldPrivate | Kestro::kFieldNotSerialized);
    c.Field("m_Mode", &Shape::m_Mode);
    c.Field("m_Children", &Shape::m_Children);
    c.StaticField("s_Default", &Shape::s_Default);
    // Without kMethodVirtual the method would count as its own implementation, and a lookup from
    // Circle would no longer arrive at Circle's Area.
    c.Method<&Shape::Area>("Area", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Shape::Scale>("Scale");
    c.Method<&Shape::Make>("Make");
}
KESTRO_CLASS(Circle, Shape, KestroTest::kTestImage, "Tests", "Circle")
{
    c.Implements<IRound>();
    c.Attribute<SerializeField>();
    c.Field("m_Radius", &Circle::m_Radius);
    c.Method<&Circle::Area>("Area", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}
// The namespace is empty because the class is nested; its place is given by the declaring class
// Circle.
KESTRO_CLASS(Circle::Inner, Kestro::Object, KestroTest::kTestImage, "", "Inner")
{
    c.NestedIn<Circle>();
}
// Same namespace and name as the core Object, but in another image. This is no duplicate, since
// registration looks for an existing class within one image only.
KESTRO_CLASS(GameObjectNamesake, Kestro::Object, "KestroGame.dll", "System", "Object") {}

class ClassRegistryTest : public KestroTest::RuntimeTest
{};

TEST_F(ClassRegistryTest, ClassesAreFoundByImageNamespaceAndName)
{
    Kestro::Image* image = Kestro::OpenAssembly(KestroTest::kTestImage);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(ClassOf<Circle>(), image->FindClass("Tests", "Circle"));
    // An empty namespace is no wildcard, and the next line shows that names are compared with
    // regard to case.
    EXPECT_EQ(nullptr, image->FindClass("", "Circle"));
    EXPECT_EQ(nullptr, image->FindClass("Tests", "circle"));
    EXPECT_EQ(nullptr, Kestro::OpenAssembly("Missing.dll"));

    Kestro::Class* circle = ClassOf<Circle>();
    EXPECT_EQ("Circle", circle->GetName());
    EXPECT_EQ("Tests", circle->GetNamespace());
    EXPECT_EQ("Tests.Circle", circle->GetFullName());
    EXPECT_EQ(image, circle->GetImage());
    EXPECT_EQ(ClassOf<Shape>(), circle->GetParent());
    EXPECT_EQ(ClassOf<Kestro::Object>(), ClassOf<Shape>()->GetParent());
    EXPECT_EQ(nullptr, ClassOf<Kestro::Object>()->GetParent());
    EXPECT_EQ(circle, ClassOf<Circle::Inner>()->GetDeclaringClass());
    EXPECT_EQ(nullptr, circle->GetDeclaringClass());
    // The instance size is that of the whole C++ struct, header and inherited Shape fields
    // included.
    EXPECT_EQ(sizeof(Circle), circle->GetInstanceSize());
}

TEST_F(ClassRegistryTest, CoreLibraryComesFirstWhenAGameImageUsesTheSameName)
{
    Kestro::Image* game = Kestro::OpenAssembly("KestroGame.dll");
    ASSERT_NE(nullptr, game);
    Kestro::Class* namesake = game->FindClass("System", "Object");
    ASSERT_EQ(ClassOf<GameObjectNamesake>(), namesake);

    // The core library is absent from this list and still wins over the game image. The null entry
    // checks that the search skips empty places.
    Kestro::Image* images[] = {nullptr, game};
    Kestro::Class* found = Kestro::FindClass(images, "System", "Object");
    EXPECT_EQ(ClassOf<Kestro::Object>(), found);
    EXPECT_EQ(Kestro::GetCoreLibrary(), found->GetImage());
    EXPECT_EQ(nullptr, Kestro::FindClass(images, "Tests", "Circle")); // the test image is not in the list
}

TEST_F(ClassRegistryTest, FindMethodSearchesBasesUnlessAskedNotTo)
{
    Kestro::Class* circle = ClassOf<Circle>();
    // "Scale" exists only in the parent.
    EXPECT_EQ(nullptr, circle->FindMethod("Scale", -1, Kestro::kMethodFilterThisClassOnly));
    Kestro::Method* scale = circle->FindMethod("Scale");
    ASSERT_NE(nullptr, scale);
    EXPECT_EQ(ClassOf<Shape>(), scale->GetClass());

    // The own method hides the parent's of the same name.
    EXPECT_EQ(circle, circle->FindMethod("Area")->GetClass());

    struct Case
    {
        const char* name;
        int parameterCount;
        int filter;
        bool found;
    };
    // Scale is an instance method with one parameter and Make a static one with none, both
    // inherited by Circle. Each filter is tried on a method it accepts or rejects: Scale with
    // count 1 is found, with count 0 it is not, although the name matches.
    const Case cases[] = {
        {"Scale", 1, 0, true},
        {"Scale", 0, 0, false},
        {"Scale", -1, Kestro::kMethodFilterNoParameters, false},
        {"Scale", -1, Kestro::kMethodFilterStaticOnly, false},
        {"Make", -1, Kestro::kMethodFilterStaticOnly, true},
        {"Make", -1, Kestro::kMethodFilterInstanceOnly, false},
        {"Make", 0, Kestro::kMethodFilterNoParameters, true},
        {"Missing", -1, 0, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.found, circle->FindMethod(test.name, test.parameterCount, test.filter) != nullptr)
            << test.name << " " << test.filter;
}

TEST_F(ClassRegistryTest, FieldsKeepDeclarationOrderFlagsTypesAndOffsets)
{
    Kestro::Class* shape = ClassOf<Shape>();
    std::vector<std::string> names;
    for (Kestro::Field* field : shape->GetFields())
        names.push_back(field->GetName());
    // The order is that of the Field and StaticField calls in the registration of Shape, and the
    // static field is listed along with the others.
    EXPECT_EQ(
        (std::vector<std::string>{"m_Name", "m_Corners", "m_Origin", "m_Native", "m_Mode", "m_Children", "s_Default"}),
        names);

    struct Case
    {
        const char* name;
        Kestro::TypeCode typeCode;
        std::int32_t offset;
        std::uint16_t flags;
    };
    // Expected offsets are taken from the C++ members themselves, so the table stays right if the
    // layout of Shape changes. A static field has no place in the instance and reports -1. The
    // enum m_Mode has the type code of a value type, not that of its uint8_t base.
    const Case cases[] = {
        {"m_Name", Kestro::kTypeString, Kestro::MemberOffset(&Shape::m_Name), Kestro::kFieldPublic},
        {"m_Corners", Kestro::kTypeI4, Kestro::MemberOffset(&Shape::m_Corners), Kestro::kFieldPrivate},
        {"m_Origin", Kestro::kTypeValueType, Kestro::MemberOffset(&Shape::m_Origin), Kestro::kFieldPublic},
        {"m_Native", Kestro::kTypeIntPtr, Kestro::MemberOffset(&Shape::m_Native),
         Kestro::kFieldPrivate | Kestro::kFieldNotSerialized},
        {"m_Mode", Kestro::kTypeValueType, Kestro::MemberOffset(&Shape::m_Mode), Kestro::kFieldPublic},
        {"m_Children", Kestro::kTypeGenericInstance, Kestro::MemberOffset(&Shape::m_Children), Kestro::kFieldPublic},
        {"s_Default", Kestro::kTypeClass, -1, Kestro::kFieldPublic | Kestro::kFieldStatic},
    };
    for (const Case& test : cases)
    {
        Kestro::Field* field = shape->GetField(test.name);
        ASSERT_NE(nullptr, field) << test.name;
        EXPECT_EQ(test.typeCode, field->GetType()->GetTypeCode()) << test.name;
        EXPECT_EQ(test.offset, field->GetOffset()) << test.name;
        EXPECT_EQ(test.flags, field->GetFlags()) << test.name;
        EXPECT_EQ(shape, field->GetParent()) << test.name;
    }
    // No field may overlap the object header at the start of each instance.
    EXPECT_GE(shape->GetField("m_Name")->GetOffset(), static_cast<std::int32_t>(Kestro::kObjectHeaderSize));
    EXPECT_EQ(&Shape::s_Default, shape->GetField("s_Default")->GetStaticAddress());
    EXPECT_TRUE(shape->GetField("m_Corners")->HasAttribute(ClassOf<SerializeField>()));
    EXPECT_FALSE(shape->GetField("m_Name")->HasAttribute(ClassOf<SerializeField>()));

    // Inherited fields are found from the derived class but listed only by their own class.
    EXPECT_EQ(shape->GetField("m_Name"), ClassOf<Circle>()->GetField("m_Name"));
    // m_Radius is the only field Circle registers; the fields of Shape are not repeated in its
    // list.
    ASSERT_EQ(1u, ClassOf<Circle>()->GetFields().size());
}

TEST_F(ClassRegistryTest, ValueTypesAndEnumsDescribeTheirValues)
{
    Kestro::Class* vector = ClassOf<Vector2>();
    EXPECT_TRUE(vector->IsValueType());
    EXPECT_FALSE(vector->IsEnum());
    EXPECT_EQ(ClassOf<Kestro::ValueType>(), vector->GetParent());
    // Two floats of 4 bytes each. The instance size on the next line is that of the boxed form,
    // which puts the object header in front of these 8 bytes.
    EXPECT_EQ(8, vector->GetValueSize());
    EXPECT_EQ(Kestro::kObjectHeaderSize + 8, vector->GetInstanceSize());
    // Value-type field offsets count the header of the boxed form.
    EXPECT_EQ(static_cast<std::int32_t>(Kestro::kObjectHeaderSize + 4), vector->GetField("y")->GetOffset());

    Kestro::Class* mode = ClassOf<Mode>();
    EXPECT_TRUE(mode->IsValueType());
    EXPECT_TRUE(mode->IsEnum());
    EXPECT_EQ(ClassOf<Kestro::Enum>(), mode->GetParent());
    EXPECT_EQ(ClassOf<std::uint8_t>(), mode->GetEnumBaseClass());
    EXPECT_EQ(1, mode->GetValueSize());
    // The registration names two constants, Off and On. The third field is value__, which comes
    // first and holds the number itself with the type of the enum base.
    ASSERT_EQ(3u, mode->GetFields().size());
    EXPECT_EQ("value__", mode->GetFields()[0]->GetName());
    EXPECT_EQ(Kestro::kTypeU1, mode->GetFields()[0]->GetType()->GetTypeCode());
    EXPECT_EQ(3, mode->GetField("On")->GetLiteralValue());
    EXPECT_TRUE(mode->GetField("On")->IsLiteral());

    EXPECT_EQ(nullptr, ClassOf<Shape>()->GetEnumBaseClass());
    EXPECT_EQ(8, ClassOf<Shape>()->GetValueSize()); // a reference
}

TEST_F(ClassRegistryTest, PrimitiveClassesHaveTheirTypeCodesAndSizes)
{
    struct Case
    {
        Kestro::Class* klass;
        const char* name;
        Kestro::TypeCode typeCode;
        std::int32_t valueSize;
    };
    // The size is that of a variable of the type. IntPtr, String and Object take 8 bytes, the
    // width of a pointer in a 64-bit process, whatever the size of the object referred to. Void
    // has no values and reports -1.
    const Case cases[] = {
        {ClassOf<bool>(), "Boolean", Kestro::kTypeBoolean, 1},
        {ClassOf<char16_t>(), "Char", Kestro::kTypeChar, 2},
        {ClassOf<std::int8_t>(), "SByte", Kestro::kTypeI1, 1},
        {ClassOf<std::uint8_t>(), "Byte", Kestro::kTypeU1, 1},
        {ClassOf<std::int16_t>(), "Int16", Kestro::kTypeI2, 2},
        {ClassOf<std::uint16_t>(), "UInt16", Kestro::kTypeU2, 2},
        {ClassOf<std::int32_t>(), "Int32", Kestro::kTypeI4, 4},
        {ClassOf<std::uint32_t>(), "UInt32", Kestro::kTypeU4, 4},
        {ClassOf<std::int64_t>(), "Int64", Kestro::kTypeI8, 8},
        {ClassOf<std::uint64_t>(), "UInt64", Kestro::kTypeU8, 8},
        {ClassOf<float>(), "Single", Kestro::kTypeR4, 4},
        {ClassOf<double>(), "Double", Kestro::kTypeR8, 8},
        {ClassOf<void*>(), "IntPtr", Kestro::kTypeIntPtr, 8},
        {ClassOf<Kestro::String*>(), "String", Kestro::kTypeString, 8},
        {ClassOf<Kestro::Object*>(), "Object", Kestro::kTypeObject, 8},
        {ClassOf<void>(), "Void", Kestro::kTypeVoid, -1},
    };
    for (const Case& test : cases)
    {
        ASSERT_NE(nullptr, test.klass) << test.name;
        // The class reached from the C++ type and the one found by its script name must be the
        // same object, not merely equal in content.
        EXPECT_EQ(test.klass, Kestro::FindCoreClass("System", test.name)) << test.name;
        EXPECT_EQ(test.typeCode, test.klass->GetTypeCode()) << test.name;
        EXPECT_EQ(test.valueSize, test.klass->GetValueSize()) << test.name;
    }
}

TEST_F(ClassRegistryTest, InterfacesAreReferenceTypes)
{
    // The field serializer branches on the type code: an interface field holds a reference.
    for (Kestro::Class* klass : {ClassOf<IRound>(), ClassOf<Kestro::IEnumerator>(), ClassOf<Kestro::IDisposable>()})
    {
        EXPECT_EQ(Kestro::kTypeClass, klass->GetTypeCode()) << klass->GetFullName();
        EXPECT_FALSE(klass->IsValueType()) << klass->GetFullName();
        // The size of the reference held in a field or variable, as for any other reference type.
        EXPECT_EQ(8, klass->GetValueSize()) << klass->GetFullName();
    }
}

TEST_F(ClassRegistryTest, SubclassTestsConsiderInterfacesAndParentTestsDoNot)
{
    Kestro::Class* circle = ClassOf<Circle>();
    // A class counts as a subclass of itself, and HasParent below follows the same rule.
    EXPECT_TRUE(circle->IsSubclassOf(circle));
    EXPECT_TRUE(circle->IsSubclassOf(ClassOf<Shape>()));
    EXPECT_TRUE(circle->IsSubclassOf(ClassOf<Kestro::Object>()));
    EXPECT_TRUE(circle->IsSubclassOf(ClassOf<IRound>()));
    EXPECT_TRUE(circle->IsSubclassOf(ClassOf<IShape>())); // through Shape and through IRound
    EXPECT_FALSE(ClassOf<Shape>()->IsSubclassOf(ClassOf<IRound>()));
    EXPECT_FALSE(ClassOf<Shape>()->IsSubclassOf(circle));

    EXPECT_TRUE(circle->HasParent(circle));
    EXPECT_TRUE(circle->HasParent(ClassOf<Shape>()));
    // HasParent follows the chain of base classes only, so an interface is not found even though
    // IsSubclassOf accepts it.
    EXPECT_FALSE(circle->HasParent(ClassOf<IShape>()));

    EXPECT_TRUE(ClassOf<IShape>()->IsInterface());
    // Its registration sets no abstract flag; an interface counts as abstract by itself.
    EXPECT_TRUE(ClassOf<IShape>()->IsAbstract());
    EXPECT_EQ(nullptr, ClassOf<IShape>()->GetParent());
    EXPECT_TRUE(ClassOf<Shape>()->IsAbstract());
    EXPECT_EQ(Kestro::kClassSerializable | Kestro::kClassAbstract, ClassOf<Shape>()->GetFlags());
    EXPECT_TRUE(circle->HasAttribute(ClassOf<SerializeField>()));
    // Attributes are matched by base class too: SerializeField derives from AttributeObject, so
    // asking for the base finds it.
    EXPECT_TRUE(circle->HasAttribute(ClassOf<Kestro::AttributeObject>()));
    // Circle carries the attribute, Shape does not: a class attribute does not travel up to the
    // parent, and the one on m_Corners belongs to the field.
    EXPECT_FALSE(ClassOf<Shape>()->HasAttribute(ClassOf<SerializeField>()));
}

TEST_F(ClassRegistryTest, VirtualLookupFindsTheNearestImplementation)
{
    Kestro::Method* interfaceArea = ClassOf<IShape>()->FindMethod("Area");
    Kestro::Method* shapeArea = ClassOf<Shape>()->FindMethod("Area");
    Kestro::Method* circleArea = ClassOf<Circle>()->FindMethod("Area");
    ASSERT_TRUE(interfaceArea && shapeArea && circleArea);
    EXPECT_TRUE(interfaceArea->IsAbstract());

    // Starting from Shape's method or from the interface's, the lookup on Circle ends at Circle's
    // Area. On Shape the same interface method gives Shape's Area, so the result depends on the
    // class asked and not on the method alone.
    EXPECT_EQ(circleArea, ClassOf<Circle>()->GetVirtualMethod(shapeArea));
    EXPECT_EQ(circleArea, ClassOf<Circle>()->GetVirtualMethod(interfaceArea));
    EXPECT_EQ(shapeArea, ClassOf<Shape>()->GetVirtualMethod(interfaceArea));
    // A method that is not virtual is its own implementation.
    Kestro::Method* scale = ClassOf<Shape>()->FindMethod("Scale");
    // Asking Circle makes no difference here: Scale was registered without the virtual flag, so
    // the method comes back unchanged.
    EXPECT_EQ(scale, ClassOf<Circle>()->GetVirtualMethod(scale));
    // An interface method that nothing implements has no implementation.
    EXPECT_EQ(nullptr, ClassOf<Kestro::Object>()->GetVirtualMethod(interfaceArea));
}

TEST_F(ClassRegistryTest, MethodsDescribeTheirSignatures)
{
    Kestro::Method* scale = ClassOf<Shape>()->FindMethod("Scale");
    ASSERT_EQ(1, scale->GetParamCount());
    // The signature is derived from the C++ member function, int32_t Scale(int32_t), as the
    // registration gives only the name.
    EXPECT_EQ(ClassOf<std::int32_t>(), scale->GetParamType(0)->GetClass());
    EXPECT_FALSE(scale->GetParamType(0)->IsByRef());
    EXPECT_EQ(ClassOf<std::int32_t>(), scale->GetReturnType()->GetClass());
    EXPECT_TRUE(scale->IsInstance());

    Kestro::Method* make = ClassOf<Shape>()->FindMethod("Make");
    EXPECT_TRUE(make->IsStatic());
    EXPECT_EQ(0, make->GetParamCount());
    // The C++ return type is Shape*, and the pointer stands for a reference to the class Shape.
    EXPECT_EQ(ClassOf<Shape>(), make->GetReturnType()->GetClass());
    EXPECT_EQ(ClassOf<Kestro::IEnumerator>(), Kestro::FindCoreClass("System.Collections", "IEnumerator"));
}

TEST_F(ClassRegistryTest, ArrayAndListClassesAreMadeOnDemand)
{
    Kestro::Class* shapes = ClassOf<Shape>()->GetArrayClass();
    ASSERT_NE(nullptr, shapes);
    // Asking again must return the same object, because classes are compared by pointer
    // throughout.
    EXPECT_EQ(shapes, ClassOf<Shape>()->GetArrayClass());
    EXPECT_TRUE(shapes->IsArray());
    EXPECT_EQ(1, shapes->GetRank());
    EXPECT_EQ(ClassOf<Shape>(), shapes->GetElementClass());
    EXPECT_EQ(Kestro::kTypeSZArray, shapes->GetTypeCode());
    EXPECT_EQ(ClassOf<Kestro::Array>(), shapes->GetParent());
    // Only one-dimensional arrays are available here: rank 2 gives null. Void gives null as well,
    // having no values to store.
    EXPECT_EQ(nullptr, ClassOf<Shape>()->GetArrayClass(2));
    EXPECT_EQ(nullptr, ClassOf<void>()->GetArrayClass());
    // The array class is shared whichever way it is reached, from the element class or from the
    // C++ array type.
    EXPECT_EQ(ClassOf<Vector2>()->GetArrayClass(), ClassOf<Kestro::ArrayRef<Vector2>>());

    // List`1 of Shape: the backing array is the second field, the size follows it.
    Kestro::Class* list = ClassOf<Shape>()->GetField("m_Children")->GetType()->GetClass();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(ClassOf<Kestro::ListRef<Shape*>>(), list);
    EXPECT_TRUE(list->IsGenericInstance());
    EXPECT_FALSE(list->IsGeneric());
    EXPECT_EQ("List`1", list->GetName());
    EXPECT_EQ(ClassOf<Kestro::ListObject*>(), list->GetGenericDefinition());
    EXPECT_TRUE(list->GetGenericDefinition()->IsGeneric());
    EXPECT_EQ(Kestro::GetCoreLibrary(), list->GetImage());
    // The fields are picked by position below: index 1 is the backing array and index 2 the size.
    // A change to the field order of the list class would break these lines.
    ASSERT_EQ(4u, list->GetFields().size());
    Kestro::Field* items = list->GetFields()[1];
    Kestro::Field* size = list->GetFields()[2];
    EXPECT_EQ("_items", items->GetName());
    EXPECT_EQ(shapes, items->GetType()->GetClass());
    // The array reference takes 8 bytes, so the size follows directly without a gap.
    EXPECT_EQ(items->GetOffset() + 8, size->GetOffset());
    EXPECT_EQ(Kestro::kTypeI4, size->GetType()->GetTypeCode());
    // Each element type has its own list class, though both come from the same generic definition.
    EXPECT_NE(list, ClassOf<Kestro::ListRef<Vector2>>());
}

TEST_F(ClassRegistryTest, SystemTypeObjectsStandForTheirClasses)
{
    Kestro::Object* type = ClassOf<Circle>()->GetSystemType();
    ASSERT_NE(nullptr, type);
    // One type object per class, so script code may compare types by reference.
    EXPECT_EQ(type, ClassOf<Circle>()->GetSystemType());
    EXPECT_EQ(ClassOf<Circle>(), Kestro::Class::FromSystemType(type));
    EXPECT_EQ(nullptr, Kestro::Class::FromSystemType(nullptr));
    // A string is a valid object but not a type object, so the result is null even though its text
    // is the name of a class.
    EXPECT_EQ(nullptr, Kestro::Class::FromSystemType(Kestro::String::New("Circle")));
}
} // namespace ClassRegistryTests
