#include "Runtime/ShaderAssets/ScriptMapper.h"

#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Tools/ShaderPacker/ShaderPacker.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ScriptMapperTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// A shader whose text declares the name, read as the player reads the data builder's and built.
Shader* MakeShader(const std::string& name)
{
    PackedShader packed;
    ShaderPackProblem problem;
    const std::string source = "Shader \"" + name +
                               "\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles3\" { \"a\" } } "
                               "Program \"fp\" { SubProgram \"gles3\" { \"a\" } } } } }";
    EXPECT_TRUE(PackShaderSource(source, packed, problem)) << problem.message;
    Shader* built = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
    built->SetScriptTextForShader(CoreString(packed.text.c_str(), packed.text.size()));
    built->SetStoredSubProgramData(packed.compressed, packed.decompressedSize, false);
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(*built, bytes, 0);
    DestroySingleObject(built);
    Shader* shader =
        static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectFromLoadingThread));
    ReadObjectFromVector(*shader, bytes, 0);
    shader->PostLoadOnLoadingThread();
    shader->PostLoad(0);
    EXPECT_TRUE(shader->IsSupported()) << name;
    return shader;
}

// A mapper with its own shaders, destroyed with it.
class ScriptMapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Mapper =
            static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault));
    }

    void TearDown() override
    {
        if (GetManagerFromTable(ScriptMapper::kManagerTableSlot) == m_Mapper)
            SetManagerInTable(ScriptMapper::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Mapper);
        for (Shader* shader : m_Shaders)
            DestroySingleObject(shader);
    }

    Shader* Register(const std::string& shaderName, const std::string& mappedName)
    {
        Shader* shader = MakeShader(shaderName);
        m_Shaders.push_back(shader);
        m_Mapper->GetShaders().Add(PPtr<Shader>(shader), CoreString(mappedName.c_str(), mappedName.size()));
        return shader;
    }

    // Two shaders under one name, in the name index's order (instance ID).
    std::pair<Shader*, Shader*> RegisterTwo(const std::string& name)
    {
        Shader* a = Register(name, name);
        Shader* b = Register(name, name);
        if (b->GetInstanceID() < a->GetInstanceID())
            std::swap(a, b);
        return {a, b};
    }

    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Shaders;
};

std::vector<std::string> TopFieldNames(Object& object, UInt32 flags)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, flags);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(child.GetName());
    return names;
}
} // namespace ScriptMapperTestsDetail

using ScriptMapperTestsDetail::ScriptMapperTest;

// Former names of built-in shaders find the current ones, byte for byte and in one step only.
TEST_F(ScriptMapperTest, FormerNamesFindTheCurrentShader)
{
    Shader* diffuse = Register("Legacy Shaders/Diffuse", "Legacy Shaders/Diffuse");
    const struct
    {
        const char* name;
        bool found;
    } cases[] = {
        {"Legacy Shaders/Diffuse", true},
        {"Diffuse", true},
        {" Diffuse", true}, // the leading blank is part of the former name
        {"diffuse", false},
        {"Diffuse ", false},
        {"Legacy Shaders/diffuse", false},
        {"Bumped Diffuse", false}, // a former name whose current shader is absent
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found ? diffuse : nullptr, m_Mapper->LookupShaderByName(c.name)) << '"' << c.name << '"';
    EXPECT_STREQ("Legacy Shaders/Diffuse", FindShaderNameAlias(" Diffuse"));
    EXPECT_STREQ("Nature/Terrain/Diffuse", FindShaderNameAlias("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"));
    EXPECT_EQ(nullptr, FindShaderNameAlias("Legacy Shaders/Diffuse"));
}

// Of two shaders with one name the fully hidden one (hide flags 61) loses, whichever comes first.
TEST_F(ScriptMapperTest, AFullyHiddenShaderLosesToAnotherOfTheSameName)
{
    auto [first, second] = RegisterTwo("Twin");
    second->SetHideFlags(61);
    EXPECT_EQ(first, m_Mapper->LookupShaderByName("Twin"));

    second->SetHideFlags(0);
    first->SetHideFlags(61);
    EXPECT_EQ(second, m_Mapper->LookupShaderByName("Twin"));

    // Hidden by some bits of 61 only: not fully hidden, so the later one still wins.
    first->SetHideFlags(0);
    second->SetHideFlags(60);
    EXPECT_EQ(second, m_Mapper->LookupShaderByName("Twin"));

    // Both fully hidden: the first one found stands.
    second->SetHideFlags(61);
    first->SetHideFlags(61);
    EXPECT_EQ(first, m_Mapper->LookupShaderByName("Twin"));
}

TEST_F(ScriptMapperTest, AnEntryWhoseShaderIsGoneIsSkipped)
{
    auto [first, second] = RegisterTwo("Twin");
    second->SetHideFlags(61);
    m_Shaders.erase(std::find(m_Shaders.begin(), m_Shaders.end(), first));
    DestroySingleObject(first);
    EXPECT_EQ(second, m_Mapper->LookupShaderByName("Twin"));
}

// The stored list goes both ways, and the names are found again after reading; with the flag that
// leaves shaders out and preloading off, only the preload flag is stored.
TEST_F(ScriptMapperTest, StoresItsShadersUnlessTheTransferLeavesThemOut)
{
    Shader* tile = Register("Map/Tile", "Map/Tile");
    Shader* text = Register("GUI/Text Shader", "GUI/Text Shader");

    using Names = std::vector<std::string>;
    const UInt32 leaveOut = ScriptMapper::kTransferLeavesShadersOut;
    EXPECT_EQ((Names{"m_Shaders", "m_PreloadShaders"}), ScriptMapperTestsDetail::TopFieldNames(*m_Mapper, 0));
    EXPECT_EQ((Names{"m_PreloadShaders"}), ScriptMapperTestsDetail::TopFieldNames(*m_Mapper, leaveOut));
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    m_Mapper->SetPreloadShaders(true);
    WriteObjectToVector(*m_Mapper, bytes, 0);
    const size_t fullSize = bytes.size();
    m_Mapper->SetPreloadShaders(false);
    WriteObjectToVector(*m_Mapper, bytes, leaveOut);
    ASSERT_EQ(4u, bytes.size()) << "the flag's byte, aligned";
    EXPECT_EQ(0, bytes[0]);

    m_Mapper->SetPreloadShaders(true);
    EXPECT_EQ((Names{"m_Shaders", "m_PreloadShaders"}), ScriptMapperTestsDetail::TopFieldNames(*m_Mapper, leaveOut));
    WriteObjectToVector(*m_Mapper, bytes, leaveOut);
    EXPECT_EQ(fullSize, bytes.size());

    ScriptMapper* copy =
        static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromVector(*copy, bytes, 0);
    EXPECT_TRUE(copy->GetPreloadShaders());
    EXPECT_EQ(tile, copy->LookupShaderByName("Map/Tile"));
    EXPECT_EQ(text, copy->LookupShaderByName("GUI/Text Shader"));
    EXPECT_EQ(2u, copy->GetShaders().GetObjectToName().size());
    DestroySingleObject(copy);
}

// A dependency found through the manager joins the shader's list once; a baked shader looks only in
// its list, by parsed name or by the former name of one.
TEST_F(ScriptMapperTest, DependenciesJoinTheListOnceAndBakedShadersLookOnlyThere)
{
    Shader* diffuse = Register("Legacy Shaders/Diffuse", "Legacy Shaders/Diffuse");
    SetManagerInTable(ScriptMapper::kManagerTableSlot, m_Mapper);
    dynamic_array<PPtr<Shader>> list(kMemTempAlloc);
    EXPECT_EQ(diffuse, FindShaderForDependency("Diffuse", list, 0));
    EXPECT_EQ(diffuse, FindShaderForDependency("Legacy Shaders/Diffuse", list, 0));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(PPtr<Shader>(diffuse), list[0]);

    // Mode 2 finds through the manager and leaves the list alone.
    dynamic_array<PPtr<Shader>> untouched(kMemTempAlloc);
    EXPECT_EQ(diffuse, FindShaderForDependency("Diffuse", untouched, 2));
    EXPECT_TRUE(untouched.empty());

    // Mode 1: the manager is not asked.
    Shader* unlisted = Register("Unlisted", "Unlisted");
    EXPECT_EQ(nullptr, FindShaderForDependency("Unlisted", list, 1));
    EXPECT_EQ(diffuse, FindShaderForDependency(" Diffuse", list, 1));
    list.push_back(PPtr<Shader>(unlisted));
    EXPECT_EQ(unlisted, FindShaderForDependency("Unlisted", list, 1));
    EXPECT_EQ(2u, list.size());
}
