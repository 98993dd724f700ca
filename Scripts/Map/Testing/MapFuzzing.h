#pragma once
// One input of each of the map's fuzz targets, shared by the targets and the tests that replay
// their seeds and findings:
// - the tile cache index: the bytes as the index file, read; each record judged as the cache
//   judges it; the records the cache keeps written and read back, which must give them again;
// - the tile shape check: the bytes as a downloaded tile, their shape read by the cache's check and
//   by the tile file's; where both know the image, they agree on its size;
// - the service documents: the bytes as a capabilities document and as an imagery-metadata reply;
// - the tile file: the bytes as a tile database, opened as the layer opens it and asked for tiles.
// A script exception other than the refusals a reader documents, and any C++ exception, is a
// fault: the input aborts the run. The process starts the object model and the script runtime
// once (InitializeMapFuzzing).

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"
#include "Scripts/Map/Layers/MBTilesSource.h"
#include "Scripts/Map/Layers/ServiceDocuments.h"
#include "Scripts/Map/Layers/SqliteDatabase.h"
#include "Scripts/Map/TileCacheFiles.h"
#include "Tools/TestSupport/FuzzTargetSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace MapFuzzing
{
[[noreturn]] inline void Fault(const std::string& what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what.c_str());
    std::abort();
}

// Runs the reader; a raised script exception must be one of the classes given.
template<typename... Refusals, typename Function>
void ExpectOnlyRefusals(const char* reader, Function&& function)
{
    try
    {
        function();
    }
    catch (const Kestro::ScriptException& raised)
    {
        if (!(raised.Is<Refusals>() || ...))
            Fault(std::string(reader) + " raised " + raised.GetException()->DefaultToString()->ToUTF8());
    }
}

// Scripts destroy their objects at once here, as the player's scene services do.
class DestroyingSceneServices : public IPlayerSceneServices
{
public:
    void DestroyObjectChecked(Object* object) override { DestroySingleObject(object); }
    void DestroyObjectsBatched(const SInt32*, size_t) override {}
    void UnloadSceneObjects() override {}
    void SceneLoadHousekeeping() override {}
    void BroadcastMessageToAllGameObjects(const MessageDescriptor&, int) override {}
    void DidLoadScene() override {}
};

// The object model, the script runtime with the engine's assembly, a null device and the scene
// services, for the life of the process (a fuzz target's start).
inline void InitializeMapFuzzing(const char* program)
{
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    InitializeObjectModelGraphics();
    MessageRegistry::Build();
    static const char* arguments[] = {program, "-batchmode"};
    if (!InitializeScriptingRuntime(".", ".", 2, arguments))
        Fault("the script runtime did not start");
    static MonoTest::ScopedMonoManager* s_Manager = new MonoTest::ScopedMonoManager({"OrvexEngine.dll"});
    static GfxDeviceNull* s_Device = new GfxDeviceNull;
    SetGfxDevice(s_Device);
    static DestroyingSceneServices* s_Services = new DestroyingSceneServices;
    SetIPlayerSceneServices(s_Services);
    (void)s_Manager;
    SetPrintConsoleOverride(&FuzzTargetSupport::DiscardConsole);
}

// The engine's runtime only, for the inputs that no script object reads (the runtime's threads
// would make every input look like a leak to libFuzzer, which then scans the heap each time).
inline void InitializeNativeFuzzing()
{
    RuntimeInitialize();
    SetPrintConsoleOverride(&FuzzTargetSupport::DiscardConsole);
}

// A folder of the process's own under the temporary folder, made on first use (the fuzz targets'
// scratch files; tests give a folder of their own).
inline const std::string& ScratchFolder()
{
    static const std::string s_Folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/orvex-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            Fault("no temporary folder");
        return pattern;
    }();
    return s_Folder;
}

inline void WriteWhole(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!file)
        Fault("could not write " + path);
}

inline Kestro::ArrayRef<std::uint8_t> ScriptBytes(const std::uint8_t* data, std::size_t size)
{
    Kestro::ArrayRef<std::uint8_t> bytes = Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(size));
    if (size > 0)
        std::memcpy(bytes.Data(), data, size);
    return bytes;
}

// ---- The tile cache index ----------------------------------------------------------------------

inline bool SameRecord(const OrvexSlippyMap::TileCacheFiles::IndexRecord& a,
                       const OrvexSlippyMap::TileCacheFiles::IndexRecord& b)
{
    const bool sameTime = a.timestamp == b.timestamp || (std::isnan(a.timestamp) && std::isnan(b.timestamp));
    return sameTime && a.size == b.size && a.guid == b.guid && a.url == b.url;
}

inline void RunTileCacheIndexFuzzInput(const std::uint8_t* data, std::size_t size,
                                       const std::string& folder = ScratchFolder())
{
    namespace Files = OrvexSlippyMap::TileCacheFiles;
    const std::string path = Files::JoinPath(folder, "index.xml");
    WriteWhole(path, data, size);
    std::vector<Files::IndexRecord> records;
    Files::ReadIndex(path, records);
    std::vector<Files::IndexRecord> kept;
    for (const Files::IndexRecord& record : records)
    {
        const std::string name = record.guid + Files::ExtensionOf(record.url);
        const std::string key = Files::IndexKeyOf(record.url);
        // The cache keeps an entry only under its own key: a key must be its own key, or the entries
        // the cache writes would be dropped when it reads them again.
        if (Files::IndexKeyOf(key) != key)
            Fault("the index key of \"" + key + "\" is another key");
        Files::FileURLOf(Files::JoinPath(folder, name));
        if (Files::IsValidGuid(record.guid) && record.size > 0 && !record.url.empty() && record.url == key)
            kept.push_back(record);
    }
    if (!Files::WriteIndex(path, kept))
        Fault("the index could not be written");
    std::vector<Files::IndexRecord> again;
    if (Files::ReadIndex(path, again) != Files::IndexReadResult::kRead || again.size() != kept.size())
        Fault("the index written does not read back");
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!SameRecord(kept[i], again[i]))
            Fault("the record of \"" + kept[i].url + "\" reads back as \"" + again[i].url + "\"");
    ::unlink(path.c_str());
}

// ---- The tile shape check ----------------------------------------------------------------------

inline void RunTileShapeFuzzInput(const std::uint8_t* data, std::size_t size)
{
    namespace Files = OrvexSlippyMap::TileCacheFiles;
    const Files::ImageShape shape = Files::ShapeOf(data, size);
    if (shape.kind != Files::ImageShape::kNone && (shape.width < 1 || shape.height < 1))
        Fault("an image shape without pixels was taken");
    std::int32_t width = 0, height = 0;
    const bool known = size <= 0x7FFFFFFF && OrvexSlippyMap::MBTilesSource::ReadImageSize(
                                                 data, static_cast<std::int32_t>(size), width, height);
    if (shape.kind != Files::ImageShape::kNone && known && (width != shape.width || height != shape.height))
        Fault("the two checks read the image's size differently");
    Files::Contains(data, size, "ServiceException");
}

// ---- The service documents ---------------------------------------------------------------------

inline void RunServiceDocumentFuzzInput(const std::uint8_t* data, std::size_t size)
{
    using namespace OrvexSlippyMap;
    Kestro::ArrayRef<std::uint8_t> bytes = ScriptBytes(data, size);
    ExpectOnlyRefusals<ServiceDocumentError>("the capabilities reader",
                                             [bytes] { ServiceDocuments::ReadCapabilities(bytes); });
    ExpectOnlyRefusals<ServiceDocumentError>("the imagery-metadata reader", [bytes] {
        ServiceDocuments::ReadImageryMetadata(bytes, Kestro::String::New("urn:test:imagery"));
    });
}

// ---- The tile file -----------------------------------------------------------------------------

// The tiles the input asks for, after its database: the last bytes name zoom, column and row.
inline void RunMBTilesFuzzInput(const std::uint8_t* data, std::size_t size, const std::string& folder = ScratchFolder())
{
    using namespace OrvexSlippyMap;
    const std::string path = TileCacheFiles::JoinPath(folder, "tiles.mbtiles");
    WriteWhole(path, data, size);
    MBTilesSource* source = MBTilesSource::New();
    // Opening refuses a damaged file with these, each naming the file.
    try
    {
        source->set_FilePath(Kestro::String::New(path));
    }
    catch (const Kestro::ScriptException& raised)
    {
        // A damaged database, a missing or unsupported version (System.Exception itself), bad
        // numbers in the metadata.
        const bool refusal = raised.Is<SqliteError>() || raised.Is<Kestro::FormatException>() ||
                             raised.Is<Kestro::IndexOutOfRangeException>() || raised.Is<Kestro::OverflowException>() ||
                             raised.GetException()->GetClass() == Kestro::ClassOf<Kestro::Exception*>();
        if (!refusal)
            Fault("opening the tile file raised " + raised.GetException()->DefaultToString()->ToUTF8());
    }
    if (source->m_ReadyForTiles)
    {
        const std::uint8_t* tail = size >= 3 ? data + size - 3 : nullptr;
        const std::int32_t requests[][3] = {
            {1, 0, 1}, {0, 0, 0}, {tail ? tail[0] % 24 : 2, tail ? tail[1] : 1, tail ? tail[2] : 1}};
        for (const auto& tile : requests)
        {
            ExpectOnlyRefusals<SqliteError>("reading a tile", [source, &tile] {
                OrvexEngine::Texture2D* texture = source->LoadTileTexture(tile[1], tile[2], tile[0], 256);
                if (texture != nullptr)
                    OrvexEngine::Object::DestroyImmediate(texture);
            });
        }
    }
    ExpectOnlyRefusals<SqliteError>("closing the tile file", [source] { source->Close(); });
    ::unlink(path.c_str());
}
} // namespace MapFuzzing
