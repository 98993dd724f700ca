/*
 * Checks how script fields travel through the transfer backends: native write and read, reading
 * along a type tree, type tree generation and reference remapping. Small script classes are
 * registered by hand, filled through their C++ layout, pushed through a backend and inspected
 * again in memory. The tests cover callback order, references whose class does not fit, remapped
 * IDs, wrappers of engine values, arrays and Lists, and corrupted counts. Error messages are part
 * of the result: a test that provokes one announces the exact text to a LogCapture before the
 * read. Callback order is measured with one counter shared by the whole file, so it has to be
 * reset before each measured run.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Mono/Serialization/TransferScriptFields.h"

#include "Runtime/Core/Modules/IIMGUI.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Serialization/ScriptFieldAccess.h"
#include "Runtime/Mono/Testing/ScriptFieldTestSupport.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace ScriptFieldTransferTests
{
using namespace ScriptFieldTest;
using Kestro::ArrayRef;
using Kestro::ListRef;
using Kestro::String;

// Callbacks record the order in which they ran.
int s_Sequence = 0;

// Nested receiver held by Listener. The counter is incremented before it is stored, so the first
// callback of a run records 1, and 0 is left to mean "never ran".
struct ListenerChild : Kestro::Object
{
    std::int32_t m_Value;
    std::int32_t m_Before;
    std::int32_t m_After;
    void OnBeforeSerialize() { m_Before = ++s_Sequence; }
    void OnAfterDeserialize() { m_After = ++s_Sequence; }
};
struct Listener : OrvexEngine::MonoBehaviour
{
    std::int32_t m_Value;
    ListenerChild* m_Child;
    OrvexEngine::Transform* m_Target;
    std::int32_t m_Before;
    std::int32_t m_After;
    // Filled by OnAfterDeserialize with m_Value as it stood at that moment. Comparing it with the
    // written number shows whether the hook ran before or after the field was read.
    std::int32_t m_ValueAtAfter;
    void OnBeforeSerialize() { m_Before = ++s_Sequence; }
    void OnAfterDeserialize()
    {
        m_After = ++s_Sequence;
        m_ValueAtAfter = m_Value;
    }
};

// Registers the two callbacks and their counters for a receiver. It refers to the variable c, so
// it can only be expanded inside a KESTRO_CLASS body. The counters are marked as not serialized:
// the source object's own counters are already set when its data is written, and if they were
// stored, a read would bring those numbers into the target and spoil the expected order.
#define ORVEX_CALLBACK_RECEIVER(Type)                                                                          \
    c.Implements<OrvexEngine::ISerializationCallbackReceiver>();                                               \
    c.Method<&Type::OnBeforeSerialize>("OnBeforeSerialize", Kestro::kMethodPublic | Kestro::kMethodVirtual);   \
    c.Method<&Type::OnAfterDeserialize>("OnAfterDeserialize", Kestro::kMethodPublic | Kestro::kMethodVirtual); \
    c.Field("m_Before", &Type::m_Before, Kestro::kFieldPublic | Kestro::kFieldNotSerialized);                  \
    c.Field("m_After", &Type::m_After, Kestro::kFieldPublic | Kestro::kFieldNotSerialized);

KESTRO_CLASS(ListenerChild, Kestro::Object, MonoTest::kTestImage, "TransferTests", "ListenerChild")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Value", &ListenerChild::m_Value);
    ORVEX_CALLBACK_RECEIVER(ListenerChild)
}
KESTRO_CLASS(Listener, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "TransferTests", "Listener")
{
    c.Field("m_Value", &Listener::m_Value);
    c.Field("m_Child", &Listener::m_Child);
    c.Field("m_Target", &Listener::m_Target);
    // Not serialized, so a 5 found here after a read can only have been put there by the callback,
    // not by the data.
    c.Field("m_ValueAtAfter", &Listener::m_ValueAtAfter, Kestro::kFieldPublic | Kestro::kFieldNotSerialized);
    ORVEX_CALLBACK_RECEIVER(Listener)
}
#undef ORVEX_CALLBACK_RECEIVER

// Records what the remapper hands it and answers from a table (the ID itself when absent).
class RecordingFunctor : public GenerateIDFunctor
{
public:
    // Logs the request before answering, so null references (ID 0) and IDs without a replacement
    // are recorded too. The lookup uses find because operator[] would insert a 0 for an unknown ID
    // and turn that reference into null.
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) override
    {
        calls.emplace_back(instanceID, metaFlags);
        auto found = replacements.find(instanceID);
        return found != replacements.end() ? found->second : instanceID;
    }
    // Grows over all passes made with the same functor and is not cleared between them. Count the
    // entries before starting another pass, or use a new functor.
    std::vector<std::pair<SInt32, UInt32>> calls;
    std::map<SInt32, SInt32> replacements;
};

// Runs one remapping pass over the object. The functor is consulted either way; writeBack decides
// whether its answers are stored in the fields.
void Remap(Object& object, GenerateIDFunctor& functor, bool writeBack)
{
    ObjectRefRemapTransfer transfer(0, functor, writeBack);
    object.RemapObjectRefs(transfer);
}

class ScriptFieldTransfers : public ::testing::Test
{
protected:
    ScriptingObjectPtr WrapperOf(Object* object) { return GetIScriptingObjectBridge()->GetScriptingWrapper(object); }

    // Declared before m_Objects, so it is destroyed after it: the test's objects go away while the
    // script manager still exists. Swapping the two members would reverse that.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll", MonoTest::kTestImage};
    ObjectsOfTest m_Objects;
};

TEST_F(ScriptFieldTransfers, CallbacksRunOnceEachInTheOrderOfEveryBackend)
{
    struct Case
    {
        const char* what;
        // A plain function pointer, which works because the lambdas below capture nothing. The
        // data argument matters only to the read case; the others ignore it.
        void (*run)(MonoBehaviour& behaviour, const dynamic_array<UInt8>& data);
        // Sequence numbers of the holder's and the nested object's callbacks; 0 when not run.
        int holderBefore, holderAfter, childBefore, childAfter;
    };
    // Before-callbacks run from the holder inwards and after-callbacks from the nested object
    // outwards. With write-back both halves happen in one pass: holder before 1, child before 2,
    // child after 3, holder after 4. Without write-back the pass stops after the first two, and
    // building a type tree runs no callback at all.
    const Case cases[] = {
        {"write",
         [](MonoBehaviour& b, const dynamic_array<UInt8>&) {
             dynamic_array<UInt8> data(kMemTempAlloc);
             WriteObjectToVector(b, data, 0);
         },
         1, 0, 2, 0},
        {"read", [](MonoBehaviour& b, const dynamic_array<UInt8>& d) { ReadObjectFromVector(b, d, 0); }, 0, 2, 0, 1},
        {"type tree",
         [](MonoBehaviour& b, const dynamic_array<UInt8>&) {
             TypeTree tree(kMemTypeTree);
             GenerateTypeTree(b, tree, 0);
         },
         0, 0, 0, 0},
        {"remap",
         [](MonoBehaviour& b, const dynamic_array<UInt8>&) {
             RecordingFunctor functor;
             Remap(b, functor, false);
         },
         1, 0, 2, 0},
        {"remap with write-back",
         [](MonoBehaviour& b, const dynamic_array<UInt8>&) {
             RecordingFunctor functor;
             Remap(b, functor, true);
         },
         1, 4, 2, 3},
    };
    LogCapture log;
    MonoBehaviour* source = m_Objects.NewBehaviour(Kestro::ClassOf<Listener*>());
    InstanceOf<Listener>(*source).m_Value = 5;
    dynamic_array<UInt8> data(kMemTempAlloc);
    // Writing runs the source's before-callbacks and so advances s_Sequence, which is one reason
    // the loop resets it for each case.
    WriteObjectToVector(*source, data, 0);
    for (const Case& c : cases)
    {
        MonoBehaviour* behaviour = m_Objects.NewBehaviour(Kestro::ClassOf<Listener*>());
        Listener& listener = InstanceOf<Listener>(*behaviour);
        // The child is supplied here so that the nested callbacks have an object whose counters
        // can be inspected afterwards.
        listener.m_Child = static_cast<ListenerChild*>(NewConstructedScriptObject(Kestro::ClassOf<ListenerChild*>()));
        // Reset directly before the run, after all preparation, so that the numbers in the table
        // start at 1 for each case.
        s_Sequence = 0;
        c.run(*behaviour, data);
        EXPECT_EQ(c.holderBefore, listener.m_Before) << c.what;
        EXPECT_EQ(c.holderAfter, listener.m_After) << c.what;
        EXPECT_EQ(c.childBefore, listener.m_Child->m_Before) << c.what;
        EXPECT_EQ(c.childAfter, listener.m_Child->m_After) << c.what;
    }
    // OnAfterDeserialize sees the fields already read.
    MonoBehaviour* read = m_Objects.NewBehaviour(Kestro::ClassOf<Listener*>());
    ReadObjectFromVector(*read, data, 0);
    EXPECT_EQ(5, InstanceOf<Listener>(*read).m_ValueAtAfter);
}

// References to engine objects: a field keeps only what its declared class can hold.
struct TransformRef : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Transform* m_Target;
};
// Differs from TransformRef only in the declared class of m_Target. With the same single field
// name and the same stored form, bytes written from one of these classes can be read into another,
// leaving the class check as the only difference.
struct CameraRef : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Camera* m_Target;
};
struct ComponentRef : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Component* m_Target;
};
KESTRO_CLASS(TransformRef, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "TransferTests", "TransformRef")
{
    c.Field("m_Target", &TransformRef::m_Target);
}
KESTRO_CLASS(CameraRef, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "TransferTests", "CameraRef")
{
    c.Field("m_Target", &CameraRef::m_Target);
}
KESTRO_CLASS(ComponentRef, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "TransferTests", "ComponentRef")
{
    c.Field("m_Target", &ComponentRef::m_Target);
}

TEST_F(ScriptFieldTransfers, AStoredReferenceIsKeptOnlyWhenItsClassFitsTheField)
{
    Object* transform = m_Objects.New(ClassID(Transform));
    MonoBehaviour* writer = m_Objects.NewBehaviour(Kestro::ClassOf<TransformRef*>());
    InstanceOf<TransformRef>(*writer).m_Target = static_cast<OrvexEngine::Transform*>(WrapperOf(transform));
    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*writer, data, 0);

    LogCapture log;
    // The message names the field, the reading class and the stored object's class and ID. Only
    // the CameraRef read causes it; the ComponentRef read below must add no message of its own.
    log.ExpectError(FormatString("The script field 'm_Target' of CameraRef refers to a Transform (instance ID %d), "
                                 "which is not a Camera: the field is left empty.",
                                 transform->GetInstanceID()));
    // Every reader: the native one, and the converting one along the writer's tree.
    TypeTree tree(kMemTypeTree);
    // The tree describes the writer's layout, not the reader's. ReadObjectConverting needs it to
    // find the fields of TransformRef in the data when the target is another class.
    GenerateTypeTree(*writer, tree, 0);
    MonoBehaviour* camera = m_Objects.NewBehaviour(Kestro::ClassOf<CameraRef*>());
    ReadObjectFromVector(*camera, data, 0);
    EXPECT_EQ(nullptr, InstanceOf<CameraRef>(*camera).m_Target);

    MonoBehaviour* component = m_Objects.NewBehaviour(Kestro::ClassOf<ComponentRef*>());
    ReadObjectConverting(*component, tree, data);
    EXPECT_EQ(WrapperOf(transform), InstanceOf<ComponentRef>(*component).m_Target) << "a derived class fits";
}

struct Linker : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Transform* m_Target;
    ArrayRef<OrvexEngine::Transform*> m_Targets;
    ArrayRef<OrvexEngine::Transform*> m_NullTargets;
    std::int32_t m_Number;
};
KESTRO_CLASS(Linker, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "TransferTests", "Linker")
{
    c.Field("m_Target", &Linker::m_Target);
    c.Field("m_Targets", &Linker::m_Targets);
    c.Field("m_NullTargets", &Linker::m_NullTargets);
    c.Field("m_Number", &Linker::m_Number);
}

TEST_F(ScriptFieldTransfers, RemappingPassesEveryReferenceWithItsFlagsAndWritesBackOnlyWhenAsked)
{
    LogCapture log;
    Object* first = m_Objects.New(ClassID(Transform));
    Object* second = m_Objects.New(ClassID(Transform));
    MonoBehaviour* behaviour = m_Objects.NewBehaviour(Kestro::ClassOf<Linker*>());
    Linker& linker = InstanceOf<Linker>(*behaviour);
    auto* firstWrapper = static_cast<OrvexEngine::Transform*>(WrapperOf(first));
    linker.m_Target = firstWrapper;
    linker.m_Targets = ArrayRef<OrvexEngine::Transform*>::New(2);
    // Element 1 is left null on purpose: a null reference must still reach the functor, and must
    // still be null after a write-back.
    linker.m_Targets.SetAt(0, firstWrapper);

    RecordingFunctor functor;
    // Only the first transform has a replacement. The null element's ID 0 is not in the table, so
    // the functor returns it unchanged.
    functor.replacements[first->GetInstanceID()] = second->GetInstanceID();
    Remap(*behaviour, functor, false);
    // Counts only calls carrying the 0x800 bit, because the component's own references may go
    // through the same functor. The three are m_Target, the filled element and the null element;
    // the null array adds none. This has to be counted before the second pass, which appends to
    // the same list.
    int scriptReferences = 0;
    for (const auto& [instanceID, metaFlags] : functor.calls)
        scriptReferences += (metaFlags & 0x800) != 0 ? 1 : 0;
    EXPECT_EQ(3, scriptReferences) << "the field and both elements, each with the script field flag";
    EXPECT_EQ(firstWrapper, linker.m_Target) << "without write-back the reference stays";
    EXPECT_FALSE(bool(linker.m_NullTargets)) << "and a null array stays null";

    // The same table is used again, so the first transform now turns into the second one both in
    // the single field and in element 0.
    Remap(*behaviour, functor, true);
    EXPECT_EQ(WrapperOf(second), linker.m_Target);
    EXPECT_EQ(WrapperOf(second), linker.m_Targets.GetAt(0));
    EXPECT_EQ(nullptr, linker.m_Targets.GetAt(1));
    ASSERT_TRUE(bool(linker.m_NullTargets)) << "write-back stores an empty array";
    EXPECT_EQ(0, linker.m_NullTargets.Length());

    // A reference to an object destroyed since becomes null in any pass.
    const SInt32 secondID = second->GetInstanceID();
    Object* doomed = m_Objects.New(ClassID(Transform));
    linker.m_Target = static_cast<OrvexEngine::Transform*>(WrapperOf(doomed));
    DestroySingleObject(doomed);
    // The object is already destroyed at this point, so the list of test objects must no longer
    // hold it.
    m_Objects.Forget(doomed);
    RecordingFunctor plain;
    // An empty table and no write-back: nothing is replaced, so the null in m_Target can only come
    // from the destroyed object. The array element, which refers to a live transform, stays as it
    // was.
    Remap(*behaviour, plain, false);
    EXPECT_EQ(nullptr, linker.m_Target);
    EXPECT_EQ(WrapperOf(Object::IDToPointer(secondID)), linker.m_Targets.GetAt(0));
}

// Wrappers of engine values, and a style class the GUI module would report.
struct TestStyle : OrvexEngine::NativeValueWrapper<GUIStyleRecord>
{
    std::int32_t m_Deserialized;
    void InternalOnAfterDeserialize() { ++m_Deserialized; }
    // Dereferences the native record without a check, so it may only be used on a wrapper whose
    // constructor has run, such as one made by NewWrapped.
    GUIStyleRecord& Native() { return *static_cast<GUIStyleRecord*>(m_NativeRecord.m_Value); }
};
struct Wrapped : OrvexEngine::MonoBehaviour
{
    OrvexEngine::AnimationCurve* m_Curve;
    ArrayRef<OrvexEngine::Gradient*> m_Gradients;
    ArrayRef<OrvexEngine::RectOffset*> m_Offsets;
    TestStyle* m_Style;
    ArrayRef<TestStyle*> m_Styles;
};
KESTRO_CLASS(TestStyle, Kestro::Object, MonoTest::kTestImage, "TransferTests", "GUIStyle")
{
    c.Field("m_NativeRecord", &TestStyle::m_NativeRecord, Kestro::kFieldAssembly);
    c.Field("m_Deserialized", &TestStyle::m_Deserialized, Kestro::kFieldPrivate);
    c.Constructor<&TestStyle::Ctor>();
    c.Finalizer<&TestStyle::Finalize>();
    c.Method<&TestStyle::InternalOnAfterDeserialize>("InternalOnAfterDeserialize");
}
KESTRO_CLASS(Wrapped, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "TransferTests", "Wrapped")
{
    c.Field("m_Curve", &Wrapped::m_Curve);
    c.Field("m_Gradients", &Wrapped::m_Gradients);
    c.Field("m_Offsets", &Wrapped::m_Offsets);
    c.Field("m_Style", &Wrapped::m_Style);
    c.Field("m_Styles", &Wrapped::m_Styles);
}

// Installs itself as the GUI module for its lifetime. The destructor sets the module to null and
// does not bring back an earlier one, so instances must not be nested.
class StyleModule : public IIMGUI
{
public:
    StyleModule() { SetIIMGUI(this); }
    ~StyleModule() override { SetIIMGUI(nullptr); }
    Kestro::Class* GetGUIStyleClass() override { return Kestro::ClassOf<TestStyle*>(); }
};

// Makes a wrapper with its constructor run, which is what gives it a native record. The tests
// write through m_NativeRecord.m_Value right after this call.
template<typename Wrapper>
Wrapper* NewWrapped()
{
    return static_cast<Wrapper*>(NewConstructedScriptObject(Kestro::ClassOf<Wrapper*>()));
}

TEST_F(ScriptFieldTransfers, WrappedEngineValuesAreCopiedThroughNativeValues)
{
    LogCapture log;
    // Created before the first Wrapped behaviour, so the style class is already reported when
    // fields of that type are transferred.
    StyleModule module;
    Object* texture = m_Objects.New(ClassID(Texture2D));
    MonoBehaviour* source = m_Objects.NewBehaviour(Kestro::ClassOf<Wrapped*>());
    Wrapped& wrapped = InstanceOf<Wrapped>(*source);
    // Element 0 stays null and element 1 gets a gradient, so one array covers both a default
    // written for a null wrapper and real values.
    wrapped.m_Gradients = ArrayRef<OrvexEngine::Gradient*>::New(2);
    auto* gradient = NewWrapped<OrvexEngine::Gradient>();
    // The unqualified Gradient is the engine's native type, while OrvexEngine::Gradient is the
    // script wrapper around it. The same pairing applies to RectOffset and AnimationCurve below.
    static_cast<Gradient*>(gradient->m_NativeRecord.m_Value)->m_NumAlphaKeys = 5;
    wrapped.m_Gradients.SetAt(1, gradient);
    wrapped.m_Offsets = ArrayRef<OrvexEngine::RectOffset*>::New(3);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        wrapped.m_Offsets.SetAt(i, NewWrapped<OrvexEngine::RectOffset>());
        // The left values become 10, 11 and 12, so each element can be told from its neighbours
        // after the read.
        static_cast<RectOffset*>(wrapped.m_Offsets.GetAt(i)->m_NativeRecord.m_Value)->left = i + 10;
    }
    wrapped.m_Style = NewWrapped<TestStyle>();
    wrapped.m_Style->Native().name = "label";
    wrapped.m_Style->Native().fontSize = 14;
    wrapped.m_Style->Native().states[2].background =
        PPtr<GUIStyleBackgroundClass>::FromInstanceID(texture->GetInstanceID());
    // Four null styles. Each is written with default values, so reading must create four wrappers
    // and run the hook once on each.
    wrapped.m_Styles = ArrayRef<TestStyle*>::New(4);
    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*source, data, 0);

    // Writing leaves null wrappers null (their default values were written).
    EXPECT_EQ(nullptr, wrapped.m_Curve);
    EXPECT_EQ(nullptr, wrapped.m_Gradients.GetAt(0));
    EXPECT_EQ(nullptr, wrapped.m_Styles.GetAt(0));

    MonoBehaviour* target = m_Objects.NewBehaviour(Kestro::ClassOf<Wrapped*>());
    Wrapped& read = InstanceOf<Wrapped>(*target);
    // Deliberately longer than the three stored elements, to force the branch where the existing
    // array cannot be kept.
    read.m_Offsets = ArrayRef<OrvexEngine::RectOffset*>::New(5);
    ReadObjectFromVector(*target, data, 0);
    ASSERT_NE(nullptr, read.m_Curve);
    const AnimationCurve& curve = *static_cast<AnimationCurve*>(read.m_Curve->m_NativeRecord.m_Value);
    EXPECT_EQ(0, curve.GetKeyCount());
    // Compared with a freshly built curve instead of a fixed constant, so the test follows the
    // engine's default if that changes.
    EXPECT_EQ(AnimationCurve().GetPreInfinity(), curve.GetPreInfinity());
    ASSERT_NE(nullptr, read.m_Gradients.GetAt(0)) << "a null element read back as the default gradient";
    EXPECT_EQ(5, static_cast<Gradient*>(read.m_Gradients.GetAt(1)->m_NativeRecord.m_Value)->m_NumAlphaKeys);
    EXPECT_EQ(3, read.m_Offsets.Length()) << "3 stored into an array of 5: a new array";
    EXPECT_EQ(12, static_cast<RectOffset*>(read.m_Offsets.GetAt(2)->m_NativeRecord.m_Value)->left);
    ASSERT_NE(nullptr, read.m_Style);
    EXPECT_EQ(1, read.m_Style->m_Deserialized) << "the style's own hook runs once per style read";
    EXPECT_STREQ("label", read.m_Style->Native().name.c_str());
    EXPECT_EQ(14, read.m_Style->Native().fontSize);
    EXPECT_EQ(texture->GetInstanceID(), read.m_Style->Native().states[2].background.GetInstanceID());
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(1, read.m_Styles.GetAt(i)->m_Deserialized);

    // The same count keeps the array and its elements, and overwrites their values.
    const ArrayRef<OrvexEngine::RectOffset*> offsets = read.m_Offsets;
    OrvexEngine::RectOffset* element = offsets.GetAt(0);
    // Spoils the value so that the second read has something visible to repair: left must go from
    // -1 back to the stored 10 in the same wrapper object.
    static_cast<RectOffset*>(element->m_NativeRecord.m_Value)->left = -1;
    ReadObjectFromVector(*target, data, 0);
    EXPECT_EQ(offsets, read.m_Offsets);
    EXPECT_EQ(element, read.m_Offsets.GetAt(0));
    EXPECT_EQ(10, static_cast<RectOffset*>(element->m_NativeRecord.m_Value)->left);

    // Remapping visits the style's texture (and only style and reference fields).
    RecordingFunctor functor;
    // Without write-back, yet the style's own hook still runs, unlike OnAfterDeserialize of a
    // callback receiver, which the remap case of the first test expects not to run.
    Remap(*target, functor, false);
    EXPECT_NE(functor.calls.end(), std::find_if(functor.calls.begin(), functor.calls.end(), [&](const auto& call) {
                  return call.first == texture->GetInstanceID() && (call.second & 0x800) != 0;
              }));
    // The total of 3 also shows that the second read kept the style wrapper: a new one would have
    // started counting again and ended at 2.
    EXPECT_EQ(3, read.m_Style->m_Deserialized) << "two reads and a remap";
}

struct Lists : OrvexEngine::MonoBehaviour
{
    ListRef<std::int32_t> m_Numbers;
    ArrayRef<std::int32_t> m_Array;
    ListRef<ListenerChild*> m_Children;
};
KESTRO_CLASS(Lists, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "TransferTests", "Lists")
{
    c.Field("m_Numbers", &Lists::m_Numbers);
    c.Field("m_Array", &Lists::m_Array);
    c.Field("m_Children", &Lists::m_Children);
}

// Covers the three outcomes of a stored count: a null field gets a new container, a matching size
// keeps the existing one, and a count of 0 still yields an empty container, not null.
TEST_F(ScriptFieldTransfers, ListsAndArraysAreMadeReusedOrReplacedByTheStoredCount)
{
    LogCapture log;
    MonoBehaviour* source = m_Objects.NewBehaviour(Kestro::ClassOf<Lists*>());
    Lists& lists = InstanceOf<Lists>(*source);
    lists.m_Numbers = ListRef<std::int32_t>::New();
    lists.m_Numbers.Add(4);
    lists.m_Numbers.Add(5);
    lists.m_Array = ArrayRef<std::int32_t>::New(0);
    lists.m_Children = ListRef<ListenerChild*>::New();
    lists.m_Children.Add(nullptr);
    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*source, data, 0);
    // Plain serializable classes differ here from the engine value wrappers, which stay null in
    // the source object after a write.
    EXPECT_NE(nullptr, lists.m_Children.GetAt(0)) << "writing made the null element";

    MonoBehaviour* target = m_Objects.NewBehaviour(Kestro::ClassOf<Lists*>());
    Lists& read = InstanceOf<Lists>(*target);
    ReadObjectFromVector(*target, data, 0);
    ASSERT_TRUE(bool(read.m_Numbers)) << "a null List field becomes a List";
    EXPECT_EQ(2, read.m_Numbers.Count());
    // The backing array of a newly made List has exactly the stored length, with no spare room.
    // The last part of the test relies on the contrast with a List whose array is longer.
    EXPECT_EQ(2, read.m_Numbers->GetItems()->GetLength());
    EXPECT_EQ(5, read.m_Numbers.GetAt(1));
    ASSERT_TRUE(bool(read.m_Array)) << "a null array read with count 0 becomes an empty array";
    EXPECT_EQ(0, read.m_Array.Length());
    ASSERT_EQ(1, read.m_Children.Count());
    EXPECT_NE(nullptr, read.m_Children.GetAt(0));

    // A List whose size is the stored count keeps its longer backing array.
    read.m_Numbers = ListRef<std::int32_t>::New(8);
    read.m_Numbers.Add(0);
    read.m_Numbers.Add(0);
    Kestro::Array* items = read.m_Numbers->GetItems();
    ReadObjectFromVector(*target, data, 0);
    EXPECT_EQ(items, read.m_Numbers->GetItems());
    // The zeros added above were overwritten with the stored 4 and 5, so keeping the array does
    // not mean keeping its contents.
    EXPECT_EQ(4, read.m_Numbers.GetAt(0));
}

// Counts and lengths read from data never size anything beyond what the data can hold.
struct Counted : OrvexEngine::MonoBehaviour
{
    ArrayRef<std::int32_t> m_Numbers;
    String* m_Text;
    ListRef<ListenerChild*> m_Children;
    ArrayRef<String*> m_Names;
    std::int32_t m_After;
};
// The fields lie in the data in this order, and the test's byte offsets depend on it. Adding,
// removing or reordering a field means recomputing them.
KESTRO_CLASS(Counted, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "TransferTests", "Counted")
{
    c.Field("m_Numbers", &Counted::m_Numbers);
    c.Field("m_Text", &Counted::m_Text);
    c.Field("m_Children", &Counted::m_Children);
    c.Field("m_Names", &Counted::m_Names);
    c.Field("m_After", &Counted::m_After);
}

TEST_F(ScriptFieldTransfers, CountsThatCannotFitTheDataStopTheReadOfTheObject)
{
    MonoBehaviour* source = m_Objects.NewBehaviour(Kestro::ClassOf<Counted*>());
    Counted& counted = InstanceOf<Counted>(*source);
    counted.m_Numbers = ArrayRef<std::int32_t>::New(1);
    counted.m_Text = Text("ab");
    counted.m_Children = ListRef<ListenerChild*>::New();
    counted.m_Names = ArrayRef<String*>::New(1);
    counted.m_Names.SetAt(0, Text("n"));
    // Last field and never zero in the data, so it works as a marker: a target still holding 0
    // shows that the read stopped before reaching it, while one that carried on past the bad count
    // could pick up 99.
    counted.m_After = 99;
    dynamic_array<UInt8> data(kMemTempAlloc);
    WriteObjectToVector(*source, data, 0);
    TypeTree tree(kMemTypeTree);
    GenerateTypeTree(*source, tree, 0);
    // Where each count lies: after the component's own fields (28 bytes).
    MonoBehaviour* empty = m_Objects.NewBehaviour(nullptr);
    dynamic_array<UInt8> prefix(kMemTempAlloc);
    WriteObjectToVector(*empty, prefix, 0);
    const size_t start = prefix.size();
    struct Case
    {
        const char* field;
        size_t offset;
        SInt32 count;
    };
    // Offsets follow from the values above. m_Numbers takes 4 bytes of count and 4 for one
    // element, so m_Text starts at 8. Its length, "ab" and 2 bytes of padding take 8 more, so
    // m_Children starts at 16. That is an empty list with only its count, so m_Names starts at 20.
    // The counts include a negative one and one whose size in bytes, 0x7FFFFFFF times 4, does not
    // fit in 32 bits.
    const Case cases[] = {
        {"m_Numbers", start, 0x7FFFFFFF},    {"m_Numbers", start, -1},
        {"m_Text", start + 8, 0x40000000},   {"m_Children", start + 16, 0x7FFFFFF0},
        {"m_Names", start + 20, 0x10000000},
    };
    for (const Case& c : cases)
    {
        // A new copy for each case, so exactly one count is wrong at a time and the fields before
        // it still read normally.
        dynamic_array<UInt8> broken(data);
        std::memcpy(broken.data() + c.offset, &c.count, 4);
        for (int converting = 0; converting < 2; ++converting)
        {
            // One capture per run, because the two readers do not report the same number of
            // errors.
            LogCapture log;
            const std::string corrupted =
                "The file 'MemoryStream' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";
            log.ExpectError(corrupted);
            log.ExpectError(corrupted);
            // Both readers report the corruption twice; the native one then adds a message of its
            // own. A change in how often either reader reports will fail here even if the read
            // still stops correctly.
            if (!converting)
                log.ExpectError("Error while reading serialized data.");
            MonoBehaviour* target = m_Objects.NewBehaviour(Kestro::ClassOf<Counted*>());
            if (converting)
                ReadObjectConverting(*target, tree, broken);
            else
                ReadObjectFromVector(*target, broken, 0);
            const Counted& read = InstanceOf<Counted>(*target);
            EXPECT_EQ(0, read.m_After) << c.field << (converting ? ", converting" : "");
        }
    }
}
} // namespace ScriptFieldTransferTests
