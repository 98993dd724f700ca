#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/EditorExtension.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Objects/Testing/AnimationStandIns.h"
#include "Runtime/Objects/Testing/AssetBundleStandIn.h"
#include "Runtime/Objects/Testing/AudioStandIns.h"
#include "Runtime/Objects/Testing/FontStandIn.h"
#include "Runtime/Objects/Testing/LightingStandIns.h"
#include "Runtime/Objects/Testing/MaterialStandIns.h"
#include "Runtime/Objects/Testing/MeshStandIn.h"
#include "Runtime/Objects/Testing/NetworkingStandIns.h"
#include "Runtime/Objects/Testing/PhysicsStandIns.h"
#include "Runtime/Objects/Testing/RenderingStandIns.h"
#include "Runtime/Objects/Testing/ScriptAssetStandIn.h"
#include "Runtime/Objects/Testing/ShaderStandIns.h"
#include "Runtime/Objects/Testing/TextureStandIns.h"
#include "Runtime/Objects/Testing/UIStandIns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
SInt32 s_FirstRuntimeInstanceIDs[2];

// Starts the object model for the whole test program as the player does, and records the IDs of
// the process's first two runtime objects.
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        InitializeObjectModel();
        CallClassInitCallbacks();
        InitializeObjectModelGraphics();
        for (SInt32& instanceID : s_FirstRuntimeInstanceIDs)
        {
            Object* object = Object::Produce(ClassID(EditorExtension), 0, kMemBaseObject, kCreateObjectDefault);
            instanceID = object->GetInstanceID();
            DestroySingleObject(object);
        }
    }

    void TearDown() override
    {
        dynamic_array<Object*> leftovers(kMemTempAlloc);
        FindObjectsOfType(ClassID(Object), leftovers);
        EXPECT_TRUE(leftovers.empty()) << leftovers.size() << " objects were not destroyed by their tests";
        for (Object* object : leftovers)
            DestroySingleObject(object);
        CallClassCleanupCallbacks();
    }
};

const ::testing::Environment* const s_ObjectModelEnvironment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);
} // namespace

// Every registered class is in the engine class list, and every class the list gives to the
// libraries this program links is registered. The scripting bridge, the texture objects, the
// meshes, the text library, the animation library, the UI library and audio are not linked: of the
// bridge's classes only the script asset and script component are, as this program's stand-ins,
// and the texture classes, the mesh, the font, the clip classes, the Animation component, the
// canvas classes and the audio manager are stand-ins too.
TEST(ObjectModelStartup, RegistersEveryEngineClassBelowTheSlotCount)
{
    size_t listedAndRegistered = 0;
    int largest = 0;
#define ORVEX_COUNT_REGISTERED_CLASS(id, name, ns, base, library, kind, slot) \
    if (FindClassTypeRecord(id) != nullptr)                                   \
    {                                                                         \
        ++listedAndRegistered;                                                \
        largest = id > largest ? id : largest;                                \
    }                                                                         \
    else                                                                      \
    {                                                                         \
        EXPECT_STREQ("Mono", #library) << #name " is not registered";         \
    }
    ORVEX_ENGINE_CLASSES(ORVEX_COUNT_REGISTERED_CLASS)
#undef ORVEX_COUNT_REGISTERED_CLASS
    EXPECT_EQ(listedAndRegistered, GetClassRegistry().GetRegisteredClassCount());
    EXPECT_EQ(largest, GetClassRegistry().GetLargestClassID());
    ASSERT_NE(nullptr, GetMessageRegistry());
    EXPECT_EQ(70, GetMessageRegistry()->GetMessageCount());
}

// What the registry holds agrees with the engine class list: name, base and abstractness, and the
// slot each manager class is expected in.
TEST(ObjectModelStartup, RegistryAgreesWithTheEngineClassList)
{
    struct Listed
    {
        int id;
        const char* name;
        const char* base;
        const char* library;
        const char* kind;
        int slot;
    };
    const Listed classes[] = {
#define ORVEX_LISTED_CLASS(id, name, ns, base, library, kind, slot) {id, #name, #base, #library, #kind, slot},
        ORVEX_ENGINE_CLASSES(ORVEX_LISTED_CLASS)
#undef ORVEX_LISTED_CLASS
    };
    for (const Listed& listed : classes)
    {
        SCOPED_TRACE(listed.name);
        EXPECT_EQ(listed.slot, ManagerSlotOf(listed.id));
        if (listed.slot >= 0)
        {
            EXPECT_STREQ(listed.name, GetManagerTableSlotClassName(listed.slot));
        }
        const ClassTypeRecord* record = FindClassTypeRecord(listed.id);
        if (record == nullptr)
            continue; // a class of the scripting bridge (see above)
        EXPECT_STREQ(listed.name, record->name);
        if (std::strcmp(listed.kind, "Root") == 0)
            continue;
        ASSERT_NE(nullptr, record->base);
        std::string base = listed.base;
        base = base.substr(base.rfind(':') == std::string::npos ? 0 : base.rfind(':') + 1);
        EXPECT_EQ(base, record->base->name);
        const bool shell = std::strcmp(listed.kind, "Shell") == 0;
        const bool abstractShell = std::strcmp(listed.kind, "AbstractShell") == 0;
        if (shell || abstractShell)
        {
            EXPECT_EQ(abstractShell, record->isAbstract);
        }
    }
}

TEST(ObjectModelStartup, FirstRuntimeObjectsGetMinus12ThenMinus14)
{
    EXPECT_EQ(-12, s_FirstRuntimeInstanceIDs[0]);
    EXPECT_EQ(-14, s_FirstRuntimeInstanceIDs[1]);
}

TEST(ObjectModelStartup, TheColourSpaceIsGammaOnceThePlayerSettingsExist)
{
    ASSERT_EQ(nullptr, PeekManagerTable(0));
    EXPECT_EQ(kUninitializedColorSpace, GetActiveColorSpace());
    Object* settings = Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerInTable(0, settings);
    EXPECT_EQ(kGammaColorSpace, GetActiveColorSpace());
    EXPECT_EQ(kGammaColorSpace, GetCachedActiveColorSpace());
    SetManagerInTable(0, nullptr);
    DestroySingleObject(settings);
}
