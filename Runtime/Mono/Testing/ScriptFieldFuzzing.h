#pragma once
// One input of the script-field fuzz target: the bytes as the serialized data of a script component
// whose class has a field of every kind the engine serializes (values, strings, engine value types,
// engine value wrappers, engine object references, a nested class and struct, arrays and lists of
// them). Each reader takes them (native, byte-swapped, converting in either byte order along the
// class's own type tree); what each read leaves is written again, described as a type tree and has
// its references remapped, so that every backend runs over what damaged data leaves behind. The
// fuzz target (Runtime/Mono/Serialization/FuzzScriptFields.cpp) and the seed replay test share it;
// include it in one source file of a program (it registers the fixture's classes).

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/List.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptObjectCreation.h"
#include "Runtime/Mono/Testing/ScriptFieldTestSupport.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Serialize/GenerateIDFunctor.h"
#include "Runtime/Objects/Serialize/ObjectRefRemapTransfer.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstddef>
#include <cstdint>

namespace ScriptFieldFuzz
{
constexpr const char kImage[] = "ScriptFieldFuzz.dll";

enum class Mode : std::int32_t
{
    Walk = 0,
    Drive = 2,
};

struct Leg : Kestro::Object
{
    std::int32_t m_Minutes;
    Kestro::String* m_Name;
    OrvexEngine::Vector3 m_End;
};

struct Stop
{
    float m_Distance;
    std::int32_t m_Order;
};

struct Fields : OrvexEngine::MonoBehaviour
{
    bool m_Bool;
    std::uint8_t m_Byte;
    char16_t m_Char;
    std::int16_t m_Short;
    std::int32_t m_Int;
    std::uint32_t m_UInt;
    std::int64_t m_Long;
    float m_Float;
    double m_Double;
    Kestro::String* m_String;
    OrvexEngine::Vector2 m_Vector2;
    OrvexEngine::Vector3 m_Vector3;
    OrvexEngine::Quaternion m_Rotation;
    OrvexEngine::Rect m_Rect;
    OrvexEngine::Matrix4x4 m_Matrix;
    OrvexEngine::Bounds m_Bounds;
    OrvexEngine::Color m_Color;
    OrvexEngine::Color32 m_Color32;
    OrvexEngine::LayerMask m_Layers;
    Mode m_Mode;
    OrvexEngine::AnimationCurve* m_Curve;
    OrvexEngine::Gradient* m_Gradient;
    OrvexEngine::RectOffset* m_Padding;
    OrvexEngine::Transform* m_Anchor;
    Leg* m_Leg;
    Stop m_Stop;
    Kestro::ArrayRef<bool> m_Flags;
    Kestro::ArrayRef<std::int32_t> m_Levels;
    Kestro::ListRef<float> m_Weights;
    Kestro::ArrayRef<Kestro::String*> m_Names;
    Kestro::ListRef<Kestro::String*> m_Tags;
    Kestro::ArrayRef<OrvexEngine::Vector3> m_Path;
    Kestro::ArrayRef<OrvexEngine::Color32> m_Colors;
    Kestro::ArrayRef<OrvexEngine::Transform*> m_Anchors;
    Kestro::ListRef<Leg*> m_Legs;
    Kestro::ArrayRef<Stop> m_Stops;
    Kestro::ArrayRef<OrvexEngine::RectOffset*> m_Paddings;
    Kestro::ArrayRef<OrvexEngine::AnimationCurve*> m_Curves;
};

KESTRO_CLASS(Mode, void, kImage, "Fuzz", "Mode")
{
    c.Value("Walk", Mode::Walk);
    c.Value("Drive", Mode::Drive);
}
KESTRO_CLASS(Leg, Kestro::Object, kImage, "Fuzz", "Leg")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Minutes", &Leg::m_Minutes);
    c.Field("m_Name", &Leg::m_Name);
    c.Field("m_End", &Leg::m_End);
}
KESTRO_CLASS(Stop, void, kImage, "Fuzz", "Stop")
{
    c.Flags(Kestro::kClassSerializable);
    c.Field("m_Distance", &Stop::m_Distance);
    c.Field("m_Order", &Stop::m_Order);
}
KESTRO_CLASS(Fields, OrvexEngine::MonoBehaviour, kImage, "Fuzz", "Fields")
{
#define ORVEX_FUZZ_FIELD(name) c.Field(#name, &Fields::name)
    ORVEX_FUZZ_FIELD(m_Bool);
    ORVEX_FUZZ_FIELD(m_Byte);
    ORVEX_FUZZ_FIELD(m_Char);
    ORVEX_FUZZ_FIELD(m_Short);
    ORVEX_FUZZ_FIELD(m_Int);
    ORVEX_FUZZ_FIELD(m_UInt);
    ORVEX_FUZZ_FIELD(m_Long);
    ORVEX_FUZZ_FIELD(m_Float);
    ORVEX_FUZZ_FIELD(m_Double);
    ORVEX_FUZZ_FIELD(m_String);
    ORVEX_FUZZ_FIELD(m_Vector2);
    ORVEX_FUZZ_FIELD(m_Vector3);
    ORVEX_FUZZ_FIELD(m_Rotation);
    ORVEX_FUZZ_FIELD(m_Rect);
    ORVEX_FUZZ_FIELD(m_Matrix);
    ORVEX_FUZZ_FIELD(m_Bounds);
    ORVEX_FUZZ_FIELD(m_Color);
    ORVEX_FUZZ_FIELD(m_Color32);
    ORVEX_FUZZ_FIELD(m_Layers);
    ORVEX_FUZZ_FIELD(m_Mode);
    ORVEX_FUZZ_FIELD(m_Curve);
    ORVEX_FUZZ_FIELD(m_Gradient);
    ORVEX_FUZZ_FIELD(m_Padding);
    ORVEX_FUZZ_FIELD(m_Anchor);
    ORVEX_FUZZ_FIELD(m_Leg);
    ORVEX_FUZZ_FIELD(m_Stop);
    ORVEX_FUZZ_FIELD(m_Flags);
    ORVEX_FUZZ_FIELD(m_Levels);
    ORVEX_FUZZ_FIELD(m_Weights);
    ORVEX_FUZZ_FIELD(m_Names);
    ORVEX_FUZZ_FIELD(m_Tags);
    ORVEX_FUZZ_FIELD(m_Path);
    ORVEX_FUZZ_FIELD(m_Colors);
    ORVEX_FUZZ_FIELD(m_Anchors);
    ORVEX_FUZZ_FIELD(m_Legs);
    ORVEX_FUZZ_FIELD(m_Stops);
    ORVEX_FUZZ_FIELD(m_Paddings);
    ORVEX_FUZZ_FIELD(m_Curves);
#undef ORVEX_FUZZ_FIELD
}

// Hands every reference back unchanged, as the collectors of references do.
class KeepReferences : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 instanceID, UInt32) override { return instanceID; }
};

// The readers a fuzz input goes through.
enum class Reader
{
    kNative,
    kSwapped,
    kConverting,
    kConvertingSwapped,
};

inline void ReadWithAndRunEveryBackend(Reader reader, const dynamic_array<UInt8>& data, const TypeTree& tree)
{
    MonoBehaviour* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetScriptClass(Kestro::ClassOf<Fields*>());
    switch (reader)
    {
        case Reader::kNative: ReadObjectFromVector(*behaviour, data, 0); break;
        case Reader::kSwapped: ScriptFieldTest::ReadObjectSwapped(*behaviour, data); break;
        case Reader::kConverting: ScriptFieldTest::ReadObjectConverting(*behaviour, tree, data); break;
        case Reader::kConvertingSwapped:
            ScriptFieldTest::ReadObjectConverting(*behaviour, tree, data, kSwapEndianess);
            break;
    }
    dynamic_array<UInt8> written(kMemTempAlloc);
    WriteObjectToVector(*behaviour, written, 0);
    TypeTree described(kMemTypeTree);
    GenerateTypeTree(*behaviour, described, 0);
    KeepReferences references;
    ObjectRefRemapTransfer remap(0, references, true);
    behaviour->RemapObjectRefs(remap);
    DestroySingleObject(behaviour);
}

// The type tree of the fixture's script component (made once, on the main thread).
inline const TypeTree& FieldsTree()
{
    static TypeTree* s_Tree = [] {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(ClassID(MonoBehaviour), 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetScriptClass(Kestro::ClassOf<Fields*>());
        TypeTree* tree = new TypeTree(kMemTypeTree);
        GenerateTypeTree(*behaviour, *tree, 0);
        DestroySingleObject(behaviour);
        return tree;
    }();
    return *s_Tree;
}

// Needs the script runtime and a MonoManager with "OrvexEngine.dll" and kImage loaded.
inline void RunScriptFieldFuzzInput(const UInt8* bytes, size_t size)
{
    dynamic_array<UInt8> data(kMemTempAlloc);
    data.assign(bytes, bytes + size);
    const TypeTree& tree = FieldsTree();
    for (Reader reader : {Reader::kNative, Reader::kSwapped, Reader::kConverting, Reader::kConvertingSwapped})
        ReadWithAndRunEveryBackend(reader, data, tree);
}
} // namespace ScriptFieldFuzz
