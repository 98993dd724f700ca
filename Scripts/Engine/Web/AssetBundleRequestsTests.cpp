#include "Scripts/Engine/Web/OrvexEngineAssetBundleBindings.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Objects/AssetBundles/AssetBundleRequestOperation.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/OrvexEngineBehaviourBindings.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace AssetBundleRequestsTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using namespace orvex_engine_asset_bundle_bindings;

// A bundle load that has published the bundle, as the integration does.
class PublishedLoad : public AssetBundleLoadFromAsyncOperation
{
public:
    explicit PublishedLoad(SInt32 bundle) : AssetBundleLoadFromAsyncOperation("published") { m_ResultBundle = bundle; }
};

std::string RaisedBy(const std::function<void()>& call)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(call);
    return raised != nullptr ? raised->GetClass()->GetName() + ": " + raised->GetMessageUTF8() : "nothing";
}

class AssetBundleRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Bundle =
            static_cast<AssetBundle*>(Object::Produce(ClassID(AssetBundle), 0, kMemBaseObject, kCreateObjectDefault));
        m_GameObject = static_cast<Orvex::GameObject*>(
            Object::Produce(ClassID(GameObject), 0, kMemBaseObject, kCreateObjectDefault));
        m_Other =
            static_cast<AssetBundle*>(Object::Produce(ClassID(AssetBundle), 0, kMemBaseObject, kCreateObjectDefault));
        AssetBundle::Container container;
        container.insert({"assets/tiles", Info(m_GameObject->GetInstanceID())});
        container.insert({"assets/tiles", Info(m_Other->GetInstanceID())});
        // Named, but gone: skipped.
        container.insert({"assets/tiles", Info(987654)});
        container.insert({"assets/roads", Info(m_Other->GetInstanceID())});
        m_Bundle->SetContents(container, AssetBundle::PreloadTable(kMemDynamicArray), AssetInfo());
    }
    void TearDown() override
    {
        DestroySingleObject(m_Bundle);
        DestroySingleObject(m_GameObject);
        DestroySingleObject(m_Other);
    }
    static AssetInfo Info(SInt32 instanceID)
    {
        AssetInfo info;
        info.asset.SetInstanceID(instanceID);
        return info;
    }
    static ScriptingClassPtr ClassFor(int classID) { return GetScriptingManager().GetClassForClassID(classID); }

    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
    AssetBundle* m_Bundle = nullptr;
    Orvex::GameObject* m_GameObject = nullptr;
    AssetBundle* m_Other = nullptr;
};
} // namespace AssetBundleRequestsTests

using namespace AssetBundleRequestsTests;

TEST_F(AssetBundleRequests, TheCreateRequestGivesThePublishedBundleAndKeepsTheChecksOn)
{
    PublishedLoad* none = ORVEX_NEW(PublishedLoad, kMemNewDelete)(0);
    PublishedLoad* load = ORVEX_NEW(PublishedLoad, kMemNewDelete)(m_Bundle->GetInstanceID());
    ScriptingClassPtr klass = GetCoreModuleClassList().assetBundleCreateRequest;
    ScriptingObjectPtr empty = NewAsyncOperationHandle(*none, klass);
    ScriptingObjectPtr handle = NewAsyncOperationHandle(*load, klass);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(nullptr, AssetBundleCreateRequest_get_assetBundle(empty));
    EXPECT_EQ(GetScriptingWrapper(m_Bundle), AssetBundleCreateRequest_get_assetBundle(handle));
    {
        LogCapture log;
        AssetBundleCreateRequest_DisableCompatibilityChecks(handle);
        ASSERT_EQ(1u, log.Entries().size());
        EXPECT_EQ("AssetBundleCreateRequest.DisableCompatibilityChecks is ignored: the compatibility checks of asset "
                  "bundles stay on.",
                  log.Entries()[0].message);
    }
    static_cast<OrvexEngine::AsyncOperation*>(handle)->InternalDestroy();
    static_cast<OrvexEngine::AsyncOperation*>(empty)->InternalDestroy();
    EXPECT_EQ("NullReferenceException: GetRef", RaisedBy([&] { AssetBundleCreateRequest_get_assetBundle(handle); }));
    EXPECT_EQ("NullReferenceException: GetRef",
              RaisedBy([&] { AssetBundleCreateRequest_DisableCompatibilityChecks(handle); }));
    none->Release();
    load->Release();
}

TEST_F(AssetBundleRequests, AssetRequestsGiveTheLoadedAssetsOfTheirTypeOnceDone)
{
    const struct
    {
        const char* what;
        const char* path;
        bool main;
        int type;                  // class ID of the requested script type
        std::vector<int> expected; // 0: the game object, 1: the other bundle, -1: null
    } cases[] = {
        {"every object", "assets/tiles", false, ClassID(Object), {0, 1}},
        {"game objects only", "assets/tiles", false, ClassID(GameObject), {0}},
        {"nothing of the type", "assets/roads", false, ClassID(GameObject), {}},
        {"no such path", "assets/none", false, ClassID(Object), {}},
        {"the main asset, which the bundle lacks", "", true, ClassID(Object), {-1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* request =
            ORVEX_NEW(AssetBundleRequestOperation, kMemNewDelete)(*m_Bundle, c.path, c.main, ClassFor(c.type));
        ScriptingObjectPtr handle = NewAsyncOperationHandle(*request, GetCoreModuleClassList().assetBundleRequest);
        ASSERT_NE(nullptr, handle);
        // Not done: no results yet.
        EXPECT_EQ(nullptr, AssetBundleRequest_get_asset(handle));
        ScriptingArrayPtr before = AssetBundleRequest_get_allAssets(handle);
        ASSERT_NE(nullptr, before);
        EXPECT_EQ(0, ScriptingArrayLength(before));

        request->Complete();
        std::vector<ScriptingObjectPtr> expected;
        for (int index : c.expected)
        {
            Object* object = index == 0 ? static_cast<Object*>(m_GameObject) : index == 1 ? m_Other : nullptr;
            expected.push_back(object != nullptr ? GetScriptingWrapper(object) : nullptr);
        }
        EXPECT_EQ(expected.empty() ? nullptr : expected[0], AssetBundleRequest_get_asset(handle));
        ScriptingArrayPtr all = AssetBundleRequest_get_allAssets(handle);
        ASSERT_NE(nullptr, all);
        ASSERT_EQ(SInt32(expected.size()), ScriptingArrayLength(all));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], ScriptingArrayGetElement<ScriptingObjectPtr>(all, SInt32(i))) << i;

        static_cast<OrvexEngine::AsyncOperation*>(handle)->InternalDestroy();
        EXPECT_EQ("NullReferenceException: GetRef", RaisedBy([&] { AssetBundleRequest_get_allAssets(handle); }));
        request->Release();
    }
}
