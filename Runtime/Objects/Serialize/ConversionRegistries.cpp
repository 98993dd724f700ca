/*
 * Keeps two lookup tables for reading data whose layout differs from the current types: one finds
 * a function that converts a stored type to a wanted one, the other tells whether a stored field
 * name is a former name of a current field. Both are created and filled with the built-in entries
 * by a startup callback and deleted by a cleanup callback. Registering needs the tables to exist,
 * while the lookups answer "nothing found" without them. The tables hold the string pointers they
 * are given and copy no text, so registered names must outlive them.
 */
#include "Runtime/Objects/Serialize/ConversionRegistries.h"

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/Serialize/ConvertingReadTransfer.h"

#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace ConversionRegistriesDetail
{
// Orders by the characters and not by the address, so a name from a loaded file matches a literal
// with the same text. Null pointers are not allowed, because strcmp reads both.
struct TextLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

struct TextPairLess
{
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        // The second texts count only when the first are equal; comparing them on their own would
        // break the ordering std::map relies on.
        const int first = std::strcmp(a.first, b.first);
        return first != 0 ? first < 0 : std::strcmp(a.second, b.second) < 0;
    }
};

typedef std::pair<const char*, const char*> TextPair;
typedef std::map<TextPair, ConversionFunction, TextPairLess,
                 LabelledAllocator<std::pair<const TextPair, ConversionFunction>, kMemSerialization>>
    ConversionMap;
typedef std::set<const char*, TextLess, LabelledAllocator<const char*, kMemSerialization>> NameSet;
// Keyed by the type and the current field name. The value is a set because one field may have had
// several earlier names.
typedef std::map<TextPair, NameSet, TextPairLess,
                 LabelledAllocator<std::pair<const TextPair, NameSet>, kMemSerialization>>
    RenameMap;

// Null outside the time between CreateRegistries and DestroyRegistries.
ConversionMap* s_Conversions = nullptr;
RenameMap* s_Renames = nullptr;

void CreateRegistries(void*)
{
    s_Conversions = ORVEX_NEW(ConversionMap, kMemSerialization)();
    s_Renames = ORVEX_NEW(RenameMap, kMemSerialization)();
    // The built-in registrations write through the two pointers, so both tables must be allocated
    // first.
    RegisterBuiltinTypeConversions();
    RegisterBuiltinFieldRenames();
}

void DestroyRegistries(void*)
{
    ORVEX_DELETE(s_Conversions, kMemSerialization);
    ORVEX_DELETE(s_Renames, kMemSerialization);
    // Reset so that later lookups see null and find nothing instead of touching deleted tables.
    s_Conversions = nullptr;
    s_Renames = nullptr;
}

// Constructing this object hands over both callbacks; no other code here calls them.
RuntimeInitializeAndCleanup s_RegistriesRegistration(&CreateRegistries, &DestroyRegistries);

// Reads the stored value with the stored type's width and converts it as integer conversion does;
// a bool target receives whether it is non-zero.
template<typename Stored, typename Wanted>
bool ConvertValue(void* data, ConvertingReadTransfer& transfer)
{
    // The read goes by Stored and the write by Wanted, so data must point to a Wanted object. For
    // integers a value that does not fit is reduced: a stored 300 becomes 44 in a UInt8, yet 300
    // becomes true in a bool, which a plain cut to one byte would not guarantee for 256.
    Stored stored;
    transfer.ReadValue(stored);
    if constexpr (std::is_same_v<Wanted, bool>)
        *static_cast<bool*>(data) = stored != 0;
    else
        *static_cast<Wanted*>(data) = static_cast<Wanted>(stored);
    return true;
}

// The name is what lookups match and Stored is how many bytes are read, so the two must describe
// the same type. The targets include the stored type itself, such as "int" to "int".
template<typename Stored>
void RegisterIntegerConversionsFrom(const char* storedName)
{
    RegisterTypeConversion(storedName, "UInt64", &ConvertValue<Stored, UInt64>);
    RegisterTypeConversion(storedName, "SInt64", &ConvertValue<Stored, SInt64>);
    RegisterTypeConversion(storedName, "int", &ConvertValue<Stored, SInt32>);
    RegisterTypeConversion(storedName, "unsigned int", &ConvertValue<Stored, UInt32>);
    RegisterTypeConversion(storedName, "UInt16", &ConvertValue<Stored, UInt16>);
    RegisterTypeConversion(storedName, "SInt16", &ConvertValue<Stored, SInt16>);
    RegisterTypeConversion(storedName, "UInt8", &ConvertValue<Stored, UInt8>);
    RegisterTypeConversion(storedName, "SInt8", &ConvertValue<Stored, SInt8>);
    RegisterTypeConversion(storedName, "bool", &ConvertValue<Stored, bool>);
}

// One row of the rename table. The former name comes before the current one, but the lookup key is
// the type with the current name.
struct FieldRename
{
    const char* typeName;
    const char* formerName;
    const char* currentName;
};

// The names are compared exactly, including case and spaces, as in "is ortho graphic". The texts
// are literals, so the pointers kept in the registry stay valid.
const FieldRename kBuiltinFieldRenames[] = {
    {"Camera", "is ortho graphic", "orthographic"},
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
    {"RectTransform", "m_Position", "m_AnchoredPosition"},
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
    {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
    {"GUISkin", "customStyles", "m_CustomStyles"},
    {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
    {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
    {"AnimationClip", "m_UseCompression", "m_Compressed"},
    {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
    {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
    {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
    {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {"StateConstant", "m_ID", "m_PathID"},
    {"CharacterInfo", "width", "advance"},
};
} // namespace ConversionRegistriesDetail

// A second registration of the same pair replaces the first function. The tables must already
// exist.
void RegisterTypeConversion(const char* storedType, const char* wantedType, ConversionFunction function)
{
    (*ConversionRegistriesDetail::s_Conversions)[std::make_pair(storedType, wantedType)] = function;
}

// Null means no conversion. The pair is directed and the names must match exactly: the built-in
// entries know "unsigned int" but not "UInt32".
ConversionFunction FindTypeConversion(const char* storedType, const char* wantedType)
{
    const ConversionRegistriesDetail::ConversionMap* conversions = ConversionRegistriesDetail::s_Conversions;
    if (conversions == nullptr)
        return nullptr;
    auto found = conversions->find(std::make_pair(storedType, wantedType));
    return found != conversions->end() ? found->second : nullptr;
}

// Creates the set on the field's first former name; registering the same name again changes
// nothing.
void RegisterFieldRename(const char* typeName, const char* formerName, const char* currentName)
{
    (*ConversionRegistriesDetail::s_Renames)[std::make_pair(typeName, currentName)].insert(formerName);
}

// For "Camera" and the current name "orthographic", the stored name "is ortho graphic" gives true;
// with the two names swapped it gives false. Only direct entries count: a former name's own former
// names are not followed.
bool IsFormerFieldName(const char* typeName, const char* currentName, const char* storedName)
{
    const ConversionRegistriesDetail::RenameMap* renames = ConversionRegistriesDetail::s_Renames;
    if (renames == nullptr)
        return false;
    auto found = renames->find(std::make_pair(typeName, currentName));
    return found != renames->end() && found->second.count(storedName) != 0;
}

void RegisterBuiltinTypeConversions()
{
    using namespace ConversionRegistriesDetail;
    // float and double convert both ways, but int to float has no counterpart, so a stored float
    // wanted as "int" finds nothing.
    RegisterTypeConversion("float", "double", &ConvertValue<float, double>);
    RegisterTypeConversion("double", "float", &ConvertValue<double, float>);
    RegisterTypeConversion("int", "float", &ConvertValue<SInt32, float>);
    // "SInt64" is only ever wanted: a field stored as SInt64 has no conversion.
    RegisterIntegerConversionsFrom<UInt64>("UInt64");
    RegisterIntegerConversionsFrom<SInt32>("int");
    RegisterIntegerConversionsFrom<UInt32>("unsigned int");
    RegisterIntegerConversionsFrom<UInt16>("UInt16");
    RegisterIntegerConversionsFrom<SInt16>("SInt16");
    RegisterIntegerConversionsFrom<UInt8>("UInt8");
    RegisterIntegerConversionsFrom<SInt8>("SInt8");
    RegisterIntegerConversionsFrom<bool>("bool");
}

// Runs after the rename table is allocated, and may be repeated without effect since the sets drop
// duplicates.
void RegisterBuiltinFieldRenames()
{
    for (const ConversionRegistriesDetail::FieldRename& rename : ConversionRegistriesDetail::kBuiltinFieldRenames)
        RegisterFieldRename(rename.typeName, rename.formerName, rename.currentName);
}
