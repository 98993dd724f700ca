/*
 * Turns parsed data descriptions into the serialized files a player loads, loose in a folder or
 * packed into one archive. Build runs its stages in order and stops at the first failure, whose
 * message goes to the caller's error string. All objects are made before values are set, so
 * references may point forward or into another file; script components are filled last, once their
 * assemblies are open. Shaders and packages are then made from their sources, and only after that
 * is the output folder changed. The stages share m_Files, which pairs each description with its
 * live objects and writer.
 */
#include "Tools/DataBuilder/PlayerDataBuilder.h"

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Persistent/PathNamePersistentManager.h"
#include "Runtime/Objects/Resources/BuiltinResourcePaths.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/ObjectDataEncoder.h"
#include "Tools/DataBuilder/PackageSource.h"
#include "Tools/ShaderPacker/ShaderPacker.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace PlayerDataBuilderDetail
{
namespace fs = std::filesystem;

const char* const kPlayerDataArchiveName = "data.orvex3d";
// The list of the files a build wrote, kept in the output folder for the next build.
const char* const kBuildListName = ".orvex-databuild";
// Where the data folder keeps the files the application opens itself.
const char* const kRawFolderName = "Raw";
// Files with these two names, compared without regard to case, have to pass the extra checks of
// CheckEngineRules.
const char* const kManagersFileName = "globalgamemanagers";
const char* const kManagerAssetsFileName = "globalgamemanagers.assets";
constexpr int kArchiveChunkSize = 128 * 1024;

// Two names that differ only in case count as the same file throughout the build, in duplicate
// checks as well as in references.
bool SameName(const std::string& a, const char* b)
{
    return StrICmp(a.c_str(), b) == 0;
}

// A name inside the data folder: relative, '/'-separated, without empty, "." or ".." parts.
bool IsSafeRelativeName(const std::string& name)
{
    // Backslashes and colons are refused on every platform, as Windows would read them as
    // separators or drive names and lead out of the folder.
    if (name.empty() || name[0] == '/' || name.find_first_of("\\:") != std::string::npos)
        return false;
    size_t start = 0;
    // The bound is <= so that a trailing slash is caught: for "a/" the second round starts at 2,
    // the size, and finds an empty part. For "a/b" the start moves from 0 to 2 to 4 and the loop
    // ends.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool IsBuiltinResourceFile(const std::string& pathName)
{
    return SameName(pathName, kBuiltinResourcesPathName) || SameName(pathName, kBuiltinExtraResourcesPathName);
}

// The name of a file inside the data folder, for the name the engine knows it by: the built-in
// resource files lie beside the archive, where the player looks for them.
std::string GetDataFolderLocation(const std::string& pathName)
{
    // Both branches return the constant and not the given name, so the file is written with one
    // fixed spelling however the description capitalises it.
    if (SameName(pathName, kBuiltinResourcesPathName))
        return kBuiltinResourcesFileName;
    if (SameName(pathName, kBuiltinExtraResourcesPathName))
        return kBuiltinExtraResourcesPathName;
    return pathName;
}

// True when the object is a script component whose script class, or one of its base classes, has
// the name.
bool IsScriptOfClassNamed(const Object& object, const std::string& name)
{
    // An object that is no script component, or a component whose class is null, never enters the
    // loop and matches no name.
    const MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(&object);
    for (ScriptingClassPtr klass = behaviour != nullptr ? behaviour->GetClass() : nullptr; klass != nullptr;
         klass = ScriptingClassGetParent(klass))
    {
        if (name == ScriptingClassGetName(klass))
            return true;
    }
    return false;
}

// True when the written data holds the described data with only the elements of some arrays in
// another order: a class that keeps a set (the MonoManager's scripts, ordered by instance ID)
// writes its elements in its own order, whatever order the description lists them in. Only arrays
// whose elements all have one size are compared this way.
bool KeepsEveryElementInItsOwnOrder(const dynamic_array<UInt8>& data, const dynamic_array<UInt8>& written,
                                    const std::vector<ObjectDataEncoder::ArraySpan>& arrays)
{
    // Reordering never changes the size, so a different size already means that something was
    // dropped or added.
    if (data.size() != written.size())
        return false;
    // A working copy of the written bytes. Each array found to hold the same elements is
    // overwritten in it with the described order, so the comparison at the end covers everything
    // outside such arrays as well.
    std::vector<UInt8> reordered(written.begin(), written.end());
    for (const ObjectDataEncoder::ArraySpan& array : arrays)
    {
        const std::vector<size_t>& starts = array.elementStarts;
        // Fewer than two elements cannot change places, and an array whose bounds do not fit the
        // data is left for the final comparison.
        if (starts.size() < 2 || array.end > data.size() || starts.front() > array.end)
            continue;
        const size_t begin = starts.front();
        // Elements starting at 10, 18 and 26 in an array that ends at 34 give (34 - 10) / 3 = 8,
        // and each start is then checked against 10 + i * 8. With starts at 10, 15 and 26 the
        // second check fails and the array is not treated as reorderable.
        const size_t size = (array.end - begin) / starts.size();
        if (size == 0)
            continue;
        bool uniform = true;
        for (size_t i = 0; i < starts.size() && uniform; ++i)
            uniform = starts[i] == begin + i * size;
        // An array skipped here is not accepted by that: if its bytes differ, the final comparison
        // still finds them.
        if (!uniform || std::equal(data.begin() + begin, data.begin() + array.end, reordered.begin() + begin))
            continue;
        // The elements of each side in byte order, compared element by element.
        auto sorted = [&](const UInt8* bytes) {
            // Only pointers are sorted, so the bytes stay where they are on both sides.
            std::vector<const UInt8*> result;
            for (size_t i = 0; i < starts.size(); ++i)
                result.push_back(bytes + begin + i * size);
            std::sort(result.begin(), result.end(),
                      [size](const UInt8* a, const UInt8* b) { return std::memcmp(a, b, size) < 0; });
            return result;
        };
        // Any order would do as long as both sides use the same one: equal elements then meet at
        // the same index, duplicates included.
        const std::vector<const UInt8*> described = sorted(data.data());
        const std::vector<const UInt8*> kept = sorted(reordered.data());
        for (size_t i = 0; i < described.size(); ++i)
        {
            // A mismatch means an element changed and did not just move. Described 1, 2, 2 against
            // written 2, 1, 1 sorts to 1, 2, 2 and 1, 1, 2, which differ at the second element.
            if (std::memcmp(described[i], kept[i], size) != 0)
                return false;
        }
        std::copy(data.begin() + begin, data.begin() + array.end, reordered.begin() + begin);
    }
    return std::equal(data.begin(), data.end(), reordered.begin());
}

// The name the description gives the object, or empty.
std::string DescribedName(const DescriptionObject& object)
{
    // The name is taken from the description because SetObjectValues needs it for a mesh's shape
    // before the object has been given its own values.
    for (const DescriptionField& field : object.fields)
    {
        if (field.name == "m_Name" && field.kind == DescriptionField::kString)
            return field.text;
    }
    return std::string();
}

// The description is borrowed from the DataDescription being built. The object belongs to the
// Builder, whose destructor destroys it.
struct BuiltObject
{
    const DescriptionObject* description;
    Object* object;
};

// Objects are keyed by path ID, so each stage visits them in ascending path order, whatever order
// the description lists them in. The writer is told of an object when it is made, and writes after
// all values are set.
struct BuiltFile
{
    const DescriptionFile* description;
    std::unique_ptr<SerializedFileWriter> writer;
    std::map<SInt64, BuiltObject> objects;
};

// Meant for one build: the constructor swaps in a persistent manager of its own for the whole
// process, and the destructor puts the old one back. The object data encoder calls back into
// ResolveReference to turn described references into instance IDs.
class Builder : public IDescriptionReferenceResolver
{
public:
    // The build's own persistent manager gives the objects their file identities.
    Builder(const DataDescription& description, std::string& error)
        : m_Description(description), m_Error(error), m_PreviousManager(GetPersistentManager()),
          m_Manager(ORVEX_NEW(PathNamePersistentManager, kMemManager)())
    {
        SetPersistentManager(m_Manager);
    }

    ~Builder()
    {
        // The published MonoManager is one of the built objects, so it has to leave the manager
        // table before the loops below destroy it.
        if (m_PublishedMonoManager)
            SetManagerInTable(kMonoManagerSlot, m_PreviousMonoManager);
        // Every built object goes, so no transform needs to leave its father or let its children
        // go; and a description may link transforms inconsistently (a child naming a father that
        // does not list it), which only a loaded file's consistency check repairs: walking those
        // links here would reach transforms already destroyed.
        for (BuiltFile& file : m_Files)
        {
            for (auto& entry : file.objects)
            {
                if (Transform* transform = CastObjectTo<Transform>(entry.second.object))
                    transform->SetDestroyedWithSubtree();
            }
        }
        // Destruction needs a pass of its own: a transform may be linked to one in another file,
        // so every transform has to be marked before the first object goes.
        for (BuiltFile& file : m_Files)
        {
            for (auto& entry : file.objects)
                DestroySingleObject(entry.second.object);
        }
        // The objects were made under m_Manager, so it stays installed until the last of them is
        // gone and is deleted only after it has been replaced.
        SetPersistentManager(m_PreviousManager);
        ORVEX_DELETE(m_Manager, kMemManager);
    }

    // The order matters. MakeObjects gives every reference a target before SetObjectValues
    // resolves any. PackShaders and WritePackages read the source names that SetObjectValues
    // stored, and replace data after its round-trip check. WriteFiles comes last because it is the
    // stage that changes the output folder, so an earlier failure leaves the previous build as it
    // was.
    bool Build(const PlayerDataBuildOptions& options)
    {
        // Has to run before MakeObjects, which checks the global managers against the class IDs of
        // this table.
        InitializeManagerTableClassIDs();
        // Procedural packages, materials and textures are not engine classes of the player's list.
        RegisterProceduralAssetClasses();
        return ListRawFiles(options) && MakeObjects() && SetObjectValues() && PackShaders() && WritePackages() &&
               WriteFiles(options);
    }

    // The raw folders' files by their place in the data folder ("Raw/<relative path>").
    bool ListRawFiles(const PlayerDataBuildOptions& options)
    {
        for (const std::string& rawFolder : options.rawFolders)
        {
            // A folder that does not exist also gives false here, so it is reported with the same
            // message.
            std::error_code error;
            if (!fs::is_directory(rawFolder, error))
                return FailWrite("the raw folder " + rawFolder + " is no folder");
            // With an error code the iterator does not throw but becomes the end iterator, so the
            // loop stops both on an error and when it is done; the check after it tells the two
            // apart.
            for (fs::recursive_directory_iterator entry(rawFolder, error), end; !error && entry != end;
                 entry.increment(error))
            {
                // With a raw folder "art", the file art/ui/a.png gets the key "Raw/ui/a.png". Keys
                // use '/' on every platform, so ClearEarlierBuild can compare them with the names
                // it finds. When two raw folders hold the same relative path, the one listed later
                // wins.
                if (entry->is_regular_file())
                    m_RawFiles[(fs::path(kRawFolderName) / entry->path().lexically_relative(rawFolder))
                                   .generic_string()] = entry->path();
            }
            if (error)
                return FailWrite("cannot list the raw folder " + rawFolder + ": " + error.message());
        }
        return true;
    }

    bool CopyRawFiles(const fs::path& folder)
    {
        for (const auto& [location, source] : m_RawFiles)
        {
            std::error_code error;
            // The result is not looked at here: if the folder could not be made, the copy below
            // fails and reports it.
            fs::create_directories((folder / location).parent_path(), error);
            if (!fs::copy_file(source, folder / location, fs::copy_options::overwrite_existing, error))
                return FailWrite("cannot copy " + source.string() + " into " + (folder / location).string() + ": " +
                                 error.message());
        }
        return true;
    }

    // Gives the instance ID of the referenced object, or true with 0 for a null reference. On
    // failure the problem is text without a position, to which the caller adds the file and line.
    // A reference that names no file is looked up in m_CurrentFile, so that has to be set first.
    bool ResolveReference(const DescriptionReference& reference, const char* referenceType, SInt32& instanceID,
                          std::string& problem) override
    {
        instanceID = 0;
        const BuiltFile* file = m_CurrentFile;
        if (reference.kind == DescriptionReference::kFileNumber)
        {
            problem = "file numbers count the externals of an inspected file; name the file instead: "
                      "{file \"<file>\", path N}";
            return false;
        }
        // A named file replaces the current one. It may be described later than the referring
        // file, since all objects exist by now.
        if (reference.kind == DescriptionReference::kNamedFile && (file = FindFile(reference.fileName)) == nullptr)
        {
            problem = "no serialized file \"" + reference.fileName + "\" is described";
            return false;
        }
        // Path 0 is the null reference and fits every type, but a file named with it must still be
        // described.
        if (reference.pathID == 0)
            return true;
        auto found = file->objects.find(reference.pathID);
        if (found == file->objects.end())
        {
            problem = FormatString("\"%s\" describes no object with path %lld", file->description->pathName.c_str(),
                                   (long long)reference.pathID);
            return false;
        }
        const Object& target = *found->second.object;
        const std::string type(referenceType);
        // Cuts off "PPtr<" and the closing bracket: "PPtr<Transform>" has 15 characters, so 9 are
        // taken from position 5, giving "Transform". The type has to have this form, as nothing
        // here checks it.
        std::string referencedName = type.substr(5, type.size() - 6);
        // Script fields name their classes "PPtr<$Name>": an engine class, or a script class that
        // only a script component of that class (or of a class derived from it) fits.
        const bool scriptField = !referencedName.empty() && referencedName[0] == '$';
        if (scriptField)
            referencedName.erase(0, 1);
        const int referencedClass = GetClassRegistry().StringToClassID(referencedName.c_str());
        // A registered class is checked by derivation, with or without the '$'. An unregistered
        // name with '$' is taken as a script class and looked for among the target's base classes.
        // An unregistered name without '$' gives nothing to check against, so the reference is
        // accepted.
        const bool fits = referencedClass != -1 ? IsDerivedFromClassID(target.GetClassID(), referencedClass)
                                                : !scriptField || IsScriptOfClassNamed(target, referencedName);
        if (!fits)
        {
            problem = FormatString("path %lld of \"%s\" is a %s, which does not fit %s", (long long)reference.pathID,
                                   file->description->pathName.c_str(), target.GetClassName(), referenceType);
            return false;
        }
        instanceID = target.GetInstanceID();
        return true;
    }

private:
    // Returns false in every case, so that a stage can report and stop in one statement.
    bool Fail(const std::string& source, int line, const std::string& problem)
    {
        m_Error = FormatString("%s:%d: %s", source.c_str(), line, problem.c_str());
        return false;
    }

    // Gives null when no file has the name. MakeObjects relies on that to find duplicates before
    // it adds a file.
    BuiltFile* FindFile(const std::string& pathName)
    {
        for (BuiltFile& file : m_Files)
        {
            if (SameName(file.description->pathName, pathName.c_str()))
                return &file;
        }
        return nullptr;
    }

    // Checks the files and their objects, makes every object and gives it its file identity.
    bool MakeObjects()
    {
        m_Files.reserve(m_Description.files.size());
        for (const DescriptionFile& description : m_Description.files)
        {
            // The name is later appended to the output folder, so a name with ".." or a leading
            // slash would be written somewhere else.
            if (!IsSafeRelativeName(description.pathName))
                return Fail(description.source, description.line,
                            "\"" + description.pathName + "\" is no file name inside the data folder");
            if (FindFile(description.pathName) != nullptr)
                return Fail(description.source, description.line,
                            "the serialized file \"" + description.pathName + "\" is described twice");
            // Refused in loose builds too, because ClearEarlierBuild treats a file of this name as
            // an archive left by an earlier build.
            if (SameName(description.pathName, kPlayerDataArchiveName))
                return Fail(description.source, description.line,
                            std::string("\"") + kPlayerDataArchiveName + "\" is the name of the player data archive");
            m_Files.push_back(
                BuiltFile{&description,
                          std::make_unique<SerializedFileWriter>(description.pathName, SerializedFileLayout()),
                          {}});
            BuiltFile& file = m_Files.back();
            for (const DescriptionObject& object : description.objects)
            {
                if (!MakeObject(file, object))
                    return false;
            }
        }
        return true;
    }

    // All checks on the description come before the object is produced, and the object is entered
    // into file.objects as soon as it has its defaults. A failure therefore leaves no object that
    // the destructor does not know of.
    bool MakeObject(BuiltFile& file, const DescriptionObject& object)
    {
        const std::string& source = file.description->source;
        const int classID = GetClassRegistry().StringToClassID(object.className.c_str());
        if (classID == -1)
            return Fail(source, object.line, "unknown class '" + object.className + "'");
        // A stated class ID of -1 means the description gave none.
        if (object.statedClassID != -1 && object.statedClassID != classID)
            return Fail(
                source, object.line,
                FormatString("%s has class ID %d, not %d", object.className.c_str(), classID, object.statedClassID));
        // ResolveReference reads path 0 as null, so an object stored there could never be
        // referenced.
        if (object.pathID == 0)
            return Fail(source, object.line, "path 0 names no object: path IDs start at 1");
        if (file.objects.count(object.pathID) != 0)
            return Fail(source, object.line, FormatString("path %lld is described twice", (long long)object.pathID));
        if (!CheckEngineRules(file, object, classID))
            return false;
        Object* made = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        if (made == nullptr)
            return Fail(source, object.line, "no object of the abstract class " + object.className + " can be made");
        // Fields the description does not mention keep these defaults, since SetObjectValues
        // encodes the described values over them.
        made->InitializeDefaults();
        file.objects[object.pathID] = BuiltObject{&object, made};
        file.writer->AddObject(*made, object.pathID);
        return true;
    }

    // What the player requires of its two manager files.
    bool CheckEngineRules(const BuiltFile& file, const DescriptionObject& object, int classID)
    {
        const std::string& source = file.description->source;
        if (SameName(file.description->pathName, kManagersFileName))
        {
            // Path 1 is slot 0. The range is checked before the slot is used as an index into the
            // manager table; a negative path gives a negative slot and is refused here.
            const SInt64 slot = object.pathID - 1;
            if (slot < 0 || slot >= kGlobalManagerSlotCount)
                return Fail(source, object.line,
                            FormatString("the global managers lie at paths 1 to %d (manager-table slot + 1)",
                                         int(kGlobalManagerSlotCount)));
            // An expected class of -1 marks a slot that takes no object, so whatever is described
            // there is refused.
            const int expected = GetManagerTable().expectedClassIDs[slot];
            if (expected == -1 || !IsDerivedFromClassID(classID, expected))
                return Fail(source, object.line,
                            FormatString("path %lld is manager-table slot %lld, which holds a %s, not a %s",
                                         (long long)object.pathID, (long long)slot,
                                         GetManagerTableSlotClassName(int(slot)), object.className.c_str()));
        }
        // The two conditions have to agree, which refuses both mistakes at once: another class at
        // path 1, and a PreloadData at any other path.
        if (SameName(file.description->pathName, kManagerAssetsFileName) &&
            (object.pathID == 1) != IsDerivedFromClassID(classID, ClassID(PreloadData)))
            return Fail(source, object.line, "the PreloadData of the manager assets, and nothing else, lies at path 1");
        return true;
    }

    // Encodes each object's described values over its defaults, reads them into the object and
    // checks that the object writes them back unchanged. Script components come last: their
    // fields follow their script's class, which the script assets and the MonoManager's assemblies
    // give once their own values are set.
    bool SetObjectValues() { return SetObjectValues(false) && OpenScriptAssemblies() && SetObjectValues(true); }

    // Handles either the script components or all other objects. Each object is written with its
    // defaults, the described values are encoded over those bytes, and the result is read back
    // into the object. Writing it once more shows whether the class kept every value.
    bool SetObjectValues(bool scriptComponents)
    {
        ObjectDataEncoder encoder(*this);
        for (BuiltFile& file : m_Files)
        {
            // References without a file name are resolved against this file while its objects are
            // encoded.
            m_CurrentFile = &file;
            for (auto& entry : file.objects)
            {
                const DescriptionObject& description = *entry.second.description;
                Object& object = *entry.second.object;
                MonoBehaviour* behaviour = CastObjectTo<MonoBehaviour>(&object);
                if ((behaviour != nullptr) != scriptComponents)
                    continue;
                TypeTree tree(kMemTypeTree);
                if (behaviour != nullptr)
                {
                    // The script has to be bound before the type tree is made, because the tree of
                    // a script component is generated from the object itself and includes the
                    // fields of its script class. For other objects the class ID is enough.
                    if (!BindScript(file, description, *behaviour))
                        return false;
                    GenerateTypeTree(object, tree, 0);
                }
                else
                    GenerateTypeTreeOfClass(object.GetClassID(), tree);
                // The built-in resources' meshes carry the built-in shapes their names stand for.
                Mesh* mesh = CastObjectTo<Mesh>(&object);
                // The shape is built before the defaults are written out, so it becomes part of
                // them, and described fields can still override it.
                if (mesh != nullptr && IsBuiltinResourceFile(file.description->pathName))
                    BuildPrimitiveMesh(DescribedName(description).c_str(), *mesh);
                dynamic_array<UInt8> defaults(kMemSerialization), data(kMemSerialization), written(kMemSerialization);
                WriteObjectToVector(object, defaults, 0);
                if (!encoder.Encode(tree, defaults, description, data))
                {
                    m_Error = file.description->source + ":" + encoder.GetError();
                    return false;
                }
                // From here on the object holds the described values, and later stages read them
                // from the object, not from the description.
                ReadObjectFromVector(object, data, 0);
                WriteObjectToVector(object, written, 0);
                if (written.size() == data.size() && std::equal(data.begin(), data.end(), written.begin()))
                    continue;
                // The exact comparison above settles the usual case; this slower one accepts
                // classes that keep an array in an order of their own.
                if (KeepsEveryElementInItsOwnOrder(data, written, encoder.GetArraySpans()))
                    continue;
                // The first differing byte leads to the field and its line. If data is 1, 2, 3 and
                // written is 1, 2, 5, the offset is 2. If one is only the beginning of the other,
                // the offset is the shorter length, and when no field covers it the object's own
                // line is reported.
                size_t difference = 0;
                while (difference < data.size() && difference < written.size() &&
                       data[difference] == written[difference])
                    ++difference;
                const ObjectDataEncoder::FieldSpan* span = encoder.FindSpan(difference);
                // The values are not printed: a dropped value may be a secret.
                return Fail(file.description->source, span != nullptr ? span->line : description.line,
                            FormatString("%s does not keep the described value of '%s': the class drops or changes it",
                                         description.className.c_str(),
                                         span != nullptr ? span->path.c_str() : "its data"));
            }
        }
        // The pointer is meaningful only while values are being encoded.
        m_CurrentFile = nullptr;
        return true;
    }

    // The described MonoManager opens its assemblies as the player's does when it loads, and
    // stands in the manager table while the build runs: script classes are found in them and
    // engine objects get script wrappers through its class table.
    bool OpenScriptAssemblies()
    {
        for (BuiltFile& file : m_Files)
        {
            for (auto& entry : file.objects)
            {
                MonoManager* manager = CastObjectTo<MonoManager>(entry.second.object);
                // Only the first MonoManager that names assemblies is published, and none when the
                // scripting runtime is not running. The stage succeeds either way, as data without
                // scripts needs neither.
                if (manager == nullptr || manager->GetAssemblyNames().empty() || m_PublishedMonoManager ||
                    !IsScriptingRuntimeRunning())
                    continue;
                // The old entry is saved before it is replaced, because the destructor has to
                // restore it even when a later stage fails.
                m_PreviousMonoManager = PeekManagerTable(kMonoManagerSlot);
                m_PublishedMonoManager = true;
                // The assemblies are opened before the manager is put into the table, so whoever
                // finds it there finds it loaded.
                manager->PostLoad(kPostLoadFromFile);
                SetManagerInTable(kMonoManagerSlot, manager);
            }
        }
        // The scripts find their classes in those assemblies, as when the player reads them.
        for (BuiltFile& file : m_Files)
        {
            // A loop of its own, since a script may lie in a file or at a path that comes before
            // the MonoManager's.
            for (auto& entry : file.objects)
            {
                if (MonoScript* script = CastObjectTo<MonoScript>(entry.second.object);
                    script != nullptr && m_PublishedMonoManager)
                    script->ResolveClass();
            }
        }
        return true;
    }

    // Binds a script component to the script its description names, before its fields are
    // encoded: they are its script class's.
    bool BindScript(const BuiltFile& file, const DescriptionObject& description, MonoBehaviour& behaviour)
    {
        const std::string& source = file.description->source;
        for (const DescriptionField& field : description.fields)
        {
            // A component without an m_Script reference passes through unbound, and the function
            // still succeeds.
            if (field.name != "m_Script" || field.kind != DescriptionField::kReference)
                continue;
            SInt32 instanceID = 0;
            std::string problem;
            // The encoder resolves the same field again when it writes the value; it is needed
            // here earlier because the type tree depends on it.
            if (!ResolveReference(field.reference, "PPtr<MonoScript>", instanceID, problem))
                return Fail(source, field.line, "'m_Script': " + problem);
            behaviour.SetScript(PPtr<MonoScript>::FromInstanceID(instanceID));
            // A null reference gives no script here and is allowed, so the instance check below
            // applies only to a script that was found.
            MonoScript* script = CastObjectTo<MonoScript>(Object::IDToPointer(instanceID));
            if (script != nullptr && behaviour.GetInstance() == nullptr)
                return Fail(source, field.line,
                            "'m_Script': the script's class '" + std::string(script->GetFullClassName().c_str()) +
                                "' is not a script component class of the MonoManager's script assemblies");
        }
        return true;
    }

    // Every described shader whose m_PathName names a shader source (beside its description file)
    // becomes that shader compiled: its text with the programs' indices and the packed programs.
    // Every source in a "Shaders" folder beside the descriptions must be named by one, and the
    // script mapper of the global managers lists them all by the names their texts declare.
    bool PackShaders()
    {
        // Two passes follow the packing. The first finds sources nobody names and the second fills
        // the script mapper, and both need the results of all files.
        std::set<std::string> sourceFolders, packedSources;
        std::vector<std::pair<Shader*, std::string>> packed;
        for (BuiltFile& file : m_Files)
        {
            const fs::path folder = fs::path(file.description->source).parent_path();
            // Added for every description file, even one without shaders, so a source left in its
            // Shaders folder is noticed. Several descriptions in one folder share a single entry.
            sourceFolders.insert((folder / "Shaders").lexically_normal().string());
            for (auto& entry : file.objects)
            {
                Shader* shader = CastObjectTo<Shader>(entry.second.object);
                // A shader without a path name keeps the data its description gave it.
                if (shader == nullptr || shader->GetPathName().empty())
                    continue;
                const std::string relative(shader->GetPathName().c_str());
                if (!IsSafeRelativeName(relative))
                    return Fail(file.description->source, entry.second.description->line,
                                "m_PathName \"" + relative + "\" is no file beside the description");
                // Normalised like the paths listed from the Shaders folders below: the two are
                // compared as text, and "a/./Shaders/x.shader" would otherwise not match
                // "a/Shaders/x.shader".
                const std::string sourcePath = (folder / relative).lexically_normal().string();
                std::string source;
                if (!ReadStringFromFile(&source, sourcePath))
                    return Fail(file.description->source, entry.second.description->line,
                                "cannot read the shader source " + sourcePath);
                PackedShader result;
                ShaderPackProblem problem;
                ShaderPackOptions options;
                options.compilePrograms = true;
                options.spirvPrograms = true;
                // Errors in the shader text carry the shader's path and line, while the failures
                // above point at the describing object.
                if (!PackShaderSource(source, result, problem, options))
                    return Fail(sourcePath, problem.line, problem.message);
                CoreString text(result.text.c_str(), result.text.size());
                // The packed text replaces the source, and the programs go in beside it in
                // compressed form together with the size they unpack to. The two come from the
                // same PackedShader and belong together, as the text holds indices into the
                // programs.
                shader->SetScriptTextForShader(text);
                shader->SetStoredSubProgramData(result.compressed, result.decompressedSize, false);
                packedSources.insert(sourcePath);
                // The name kept is the one the shader text declares, which may differ from the
                // object's m_Name.
                packed.emplace_back(shader, result.name);
            }
        }
        for (const std::string& folder : sourceFolders)
        {
            std::error_code error;
            // A Shaders folder that does not exist only sets the error, so the loop has no rounds
            // and the build goes on. Subfolders are not searched.
            for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
            {
                const std::string path = entry->path().lexically_normal().string();
                // The source belongs to no described object, so there is no line to give and 0 is
                // reported.
                if (entry->path().extension() == ".shader" && packedSources.count(path) == 0)
                    return Fail(path, 0, "no described Shader names this source in its m_PathName");
            }
        }
        for (BuiltFile& file : m_Files)
        {
            for (auto& entry : file.objects)
            {
                // The mapper is usually in another file than the shaders, so it is filled only
                // when all of them are packed. Coming after SetObjectValues, the added entries are
                // not held against the described values.
                if (ScriptMapper* mapper = CastObjectTo<ScriptMapper>(entry.second.object))
                {
                    for (const auto& [shader, name] : packed)
                        mapper->GetShaders().Add(PPtr<Shader>(shader), CoreString(name.c_str()));
                }
            }
        }
        return true;
    }

    // Every described procedural package whose m_SourcePath names a package source (beside its
    // description file) gets that source written as its stored package.
    bool WritePackages()
    {
        // Works like PackShaders, but on SubstanceArchive objects and without asking that every
        // source in the folder be used.
        for (BuiltFile& file : m_Files)
        {
            const fs::path folder = fs::path(file.description->source).parent_path();
            for (auto& entry : file.objects)
            {
                SubstanceArchive* package = CastObjectTo<SubstanceArchive>(entry.second.object);
                // A package without a source path keeps the bytes its description gave.
                if (package == nullptr || package->GetSourcePath().empty())
                    continue;
                const std::string& relative = package->GetSourcePath();
                if (!IsSafeRelativeName(relative))
                    return Fail(file.description->source, entry.second.description->line,
                                "m_SourcePath \"" + relative + "\" is no file beside the description");
                const std::string sourcePath = (folder / relative).lexically_normal().string();
                std::error_code problem;
                // The size is asked for before the file is read, so an oversized source is never
                // loaded into memory. On failure the returned length is meaningless, which is why
                // the error is tested first.
                const std::uintmax_t length = fs::file_size(sourcePath, problem);
                if (problem || length > kMaxPackageSourceBytes)
                    return Fail(file.description->source, entry.second.description->line,
                                problem ? "cannot read the package source " + sourcePath
                                        : FormatString("the package source %s is longer than %zu bytes",
                                                       sourcePath.c_str(), kMaxPackageSourceBytes));
                std::string source;
                if (!ReadStringFromFile(&source, sourcePath))
                    return Fail(file.description->source, entry.second.description->line,
                                "cannot read the package source " + sourcePath);
                procedural::Graph graph;
                std::string error;
                if (!ParsePackageSource(source, graph, error))
                {
                    // The parser's error already begins with its line, so only the path goes in
                    // front, as in "checker.package:1: ...". Fail would add a second line number.
                    m_Error = sourcePath + ":" + error;
                    return false;
                }
                package->SetPackageBytes(procedural::WriteGraph(graph));
            }
        }
        return true;
    }

    // The files of the folder other than the ones this build writes: those an earlier build wrote
    // (its list, and this build's files in the other placement) are removed; any other file fails
    // the build, as the player would load it with the new data.
    bool ClearEarlierBuild(const fs::path& folder, const PlayerDataBuildOptions& options)
    {
        // Sorts the names into two sets: files this build will write, and files an earlier build
        // may have left. A file on disk found in neither is foreign and fails the build before
        // anything is removed.
        std::set<std::string> written{kBuildListName};
        for (const auto& raw : m_RawFiles)
            written.insert(raw.first);
        // The archive name counts as earlier from the start, so a loose build removes the archive
        // of a previous archived build.
        std::set<std::string> earlier{kPlayerDataArchiveName};
        for (const BuiltFile& file : m_Files)
        {
            // In an archived build a file such as "level0" goes into the archive, so a loose
            // level0 is a leftover of a loose build. Built-in resource files stay loose in both
            // placements and are always written.
            const std::string location = GetDataFolderLocation(file.description->pathName);
            (options.archive && !IsBuiltinResourceFile(file.description->pathName) ? earlier : written)
                .insert(location);
        }
        // The archive name is now in both sets. The walk below asks the written set first, so the
        // old archive is kept until it is overwritten.
        if (options.archive)
            written.insert(kPlayerDataArchiveName);
        std::string listed;
        // Without a list, as in a first build, only the names derived from this build's own files
        // count as earlier.
        if (ReadStringFromFile(&listed, (folder / kBuildListName).string()))
        {
            for (size_t start = 0, end; start < listed.size(); start = end + 1)
            {
                // The min handles a last line without a newline. For "a\n\nb" the rounds give "a",
                // an empty line that is skipped, and "b", which ends at the size 4.
                end = std::min(listed.find('\n', start), listed.size());
                if (end > start)
                    earlier.insert(listed.substr(start, end - start));
            }
        }

        // Files are collected first and removed after the walk, so a foreign file found late still
        // leaves the folder untouched and nothing is deleted under the iterator. Since only files
        // met in the walk are removed, an entry in the list that points elsewhere has no effect.
        std::vector<fs::path> stale;
        std::vector<std::string> foreign;
        std::error_code error;
        for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        {
            if (!entry->is_regular_file())
                continue;
            // Written with '/' like the names in the sets, whatever separator the platform uses.
            const std::string name = entry->path().lexically_relative(folder).generic_string();
            if (written.count(name) != 0)
                continue;
            if (earlier.count(name) != 0)
                stale.push_back(entry->path());
            else
                foreign.push_back(name);
        }
        if (error)
            return FailWrite("cannot list the folder " + folder.string() + ": " + error.message());
        if (!foreign.empty())
        {
            // Directory order is not defined, so sorting keeps the message the same from run to
            // run.
            std::sort(foreign.begin(), foreign.end());
            std::string names;
            for (size_t i = 0; i < foreign.size() && i < 5; ++i)
                names += (i > 0 ? ", '" : "'") + foreign[i] + "'";
            // With seven foreign files the message names five and ends in "and 2 more".
            if (foreign.size() > 5)
                names += FormatString(" and %zu more", foreign.size() - 5);
            return FailWrite("the folder " + folder.string() + " holds files that no data build wrote (" + names +
                             "), which the player would load with the new data: remove them or build into another "
                             "folder");
        }
        for (const fs::path& path : stale)
            fs::remove(path, error);
        return true;
    }

    // Copies the raw files and then writes the list of everything this build left in the folder,
    // one name per line with '/' as separator. The next build reads it in ClearEarlierBuild to
    // tell its own old files from foreign ones.
    bool WriteBuildList(const fs::path& folder, const PlayerDataBuildOptions& options)
    {
        std::string list;
        for (const BuiltFile& file : m_Files)
        {
            // A file that went into the archive is not in the folder itself, so only the archive's
            // name is listed for it.
            if (!options.archive || IsBuiltinResourceFile(file.description->pathName))
                list += GetDataFolderLocation(file.description->pathName) + "\n";
        }
        if (options.archive)
            list += std::string(kPlayerDataArchiveName) + "\n";
        for (const auto& raw : m_RawFiles)
            list += raw.first + "\n";
        if (!CopyRawFiles(folder))
            return false;
        // The list comes last, when the files it names are in place.
        if (!WriteBytesToFile(list.data(), list.size(), (folder / kBuildListName).string()))
            return FailWrite("cannot write " + (folder / kBuildListName).string());
        return true;
    }

    bool WriteFiles(const PlayerDataBuildOptions& options)
    {
        const fs::path folder = fs::absolute(options.outputFolder);
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            return FailWrite("cannot create the folder " + folder.string() + ": " + error.message());
        // Comes before the first write, so a folder with foreign files is refused while it is
        // still unchanged.
        if (!ClearEarlierBuild(folder, options))
            return false;

        // The serialized bytes are held in memory until every file has been written without error;
        // only then is the archive begun.
        std::vector<std::pair<std::string, dynamic_array<UInt8>>> archived;
        for (BuiltFile& file : m_Files)
        {
            const std::string& pathName = file.description->pathName;
            const fs::path loose = folder / GetDataFolderLocation(pathName);
            if (options.archive && !IsBuiltinResourceFile(pathName))
            {
                archived.emplace_back(pathName, dynamic_array<UInt8>(kMemSerialization));
                if (!file.writer->WriteToBytes(archived.back().second))
                    return FailWrite(pathName + ": " + file.writer->GetError());
                // The player must not find a loose copy beside the archived file.
                fs::remove(loose, error);
                continue;
            }
            // A path name may contain folders of its own, such as "levels/a", which have to exist
            // before the file is written.
            fs::create_directories(loose.parent_path(), error);
            if (!file.writer->Write(loose.string()))
                return FailWrite(loose.string() + ": " + file.writer->GetError());
        }

        const fs::path archivePath = folder / kPlayerDataArchiveName;
        if (!options.archive)
            return WriteBuildList(folder, options);
        ArchiveStorageWriter writer;
        if (!writer.Begin(archivePath.string().c_str(), true, false) ||
            !writer.BeginChunkedBlock(kCompressionLz4, 9, kArchiveChunkSize))
            return FailWrite("cannot create " + archivePath.string());
        for (const auto& [name, bytes] : archived)
        {
            // The offset is read before the data is added, as the node has to point at the first
            // byte of its file in the uncompressed stream. If the total stands at 100, a file of
            // 50 bytes gets offset 100 and size 50.
            const UInt64 offset = writer.GetUncompressedTotal();
            if (!writer.AddData(bytes.data(), bytes.size()) ||
                !writer.AddNode(name.c_str(), ArchiveNodeFlagsForPath(name.c_str()), offset, bytes.size()))
                return FailWrite("cannot add " + name + " to " + archivePath.string());
        }
        UInt32 crc = 0;
        if (!writer.Finish(&crc))
            return FailWrite("cannot finish " + archivePath.string());
        return WriteBuildList(folder, options);
    }

    // For failures that belong to the output or the raw folders and so have no description line to
    // point at. Like Fail it always returns false.
    bool FailWrite(const std::string& problem)
    {
        m_Error = problem;
        return false;
    }

    // Borrowed from the caller and has to outlive the Builder, because the built files and objects
    // keep pointers into it.
    const DataDescription& m_Description;
    // The caller's string, written to only when a stage fails.
    std::string& m_Error;
    // Filled by MakeObjects in description order and not resized afterwards, so pointers to its
    // elements stay valid through the later stages.
    std::vector<BuiltFile> m_Files;
    // The raw folders' files: their place in the data folder, and where they come from.
    std::map<std::string, fs::path> m_RawFiles;
    BuiltFile* m_CurrentFile = nullptr;
    // Read in the constructor's initialiser list, before its body installs m_Manager in its place.
    PersistentManager* m_PreviousManager;
    PersistentManager* m_Manager;
    Object* m_PreviousMonoManager = nullptr;
    // Kept apart from the pointer above, because the slot may have been empty before: a null
    // previous manager still has to be put back.
    bool m_PublishedMonoManager = false;
};
} // namespace PlayerDataBuilderDetail

// Collects the description files first and then parses them all into the one description, so
// objects can refer to each other across files. A file named directly is taken whatever its
// extension, while a folder gives only the .desc files directly inside it. When it fails, the
// description may already hold the files parsed before.
bool ReadDataDescriptions(const std::vector<std::string>& inputs, DataDescription& description, std::string& error)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& input : inputs)
    {
        std::error_code problem;
        // A path that does not exist is no directory either, so it is kept as a file and reported
        // as unreadable further down.
        if (!fs::is_directory(input, problem))
        {
            files.push_back(input);
            continue;
        }
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(input, problem))
        {
            if (entry.is_regular_file() && entry.path().extension() == ".desc")
                found.push_back(entry.path().string());
        }
        if (problem)
        {
            error = input + ": cannot list the folder: " + problem.message();
            return false;
        }
        // Sorting within each folder makes the order of the files, and with it the build,
        // independent of the file system. The order of the inputs themselves is kept.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    if (files.empty())
    {
        error = "no description files (*.desc) were found";
        return false;
    }
    for (const std::string& file : files)
    {
        std::string text;
        if (!ReadStringFromFile(&text, file))
        {
            error = file + ": cannot read the file";
            return false;
        }
        if (!ParseDataDescription(text, file, description, error))
            return false;
    }
    return true;
}

// The Builder lives only for this call. Its destructor runs on success and on failure alike, so
// the built objects are gone and the previous managers are back when it returns, and only the
// written files and the error text remain.
bool BuildPlayerData(const DataDescription& description, const PlayerDataBuildOptions& options, std::string& error)
{
    PlayerDataBuilderDetail::Builder builder(description, error);
    return builder.Build(options);
}
