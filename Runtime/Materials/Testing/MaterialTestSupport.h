#pragma once
// Test support of the materials: shaders packed as the data builder packs them and loaded as the
// player loads them, on the OpenGL ES device of the test (Mesa, headless), with the built-in error
// shader in place, so that materials without a shader draw as the player's do.
//
//   class MyTest : public MaterialDeviceTest {};
//   TEST_F(MyTest, Something)
//   {
//       Shader* tile = LoadProjectShader("Map-Tile.shader");
//       Orvex::Material* material = Track(Orvex::Material::NewForShader(tile, 0));
//       ...
//   }

#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/PackedShaders.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/ShaderAssets/Shader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The object model, a persistent manager and the built-in resource table, once per program: the
// built-in resources' instance IDs are reserved, so that the error shader can be made under its own.
class MaterialTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (GetPersistentManager() == nullptr)
        {
            CreateAsyncReadManager();
            CreatePersistentManager();
            m_Created = true;
        }
        InitializeBuiltinResources();
    }
    void TearDown() override
    {
        if (m_Created)
            CleanupPersistentManager();
    }

    // Programs whose object model another environment starts (the scripting bridge's) ask
    // without it.
    static ::testing::Environment* AddOnce(bool startObjectModel = true)
    {
        if (startObjectModel)
            ObjectModelTestEnvironment::AddOnce();
        static ::testing::Environment* const s_Added = ::testing::AddGlobalTestEnvironment(new MaterialTestEnvironment);
        return s_Added;
    }

private:
    bool m_Created = false;
};

// Each test has the OpenGL ES device and the built-in error shader; what it tracks is destroyed
// after it, the error shader and the default runtime shader last.
class MaterialDeviceTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        MakeGLESDevice(RenderingAPI());
        const SInt32 errorID =
            GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-ErrorShader.shader");
        ASSERT_NE(0, errorID);
        m_ErrorShader = LoadPackedShaderSource(ReadProjectShaderSource("Internal-ErrorShader.shader"), errorID);
        ASSERT_NE(nullptr, m_ErrorShader);
        ASSERT_EQ(m_ErrorShader, Shader::GetErrorShader());
    }

    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            if (Object* object = Object::IDToPointer(*it))
                DestroySingleObject(object);
        }
        m_Objects.clear();
        DestroyDefaultMaterials();
        Shader::UnloadDefaultRuntimeShader();
        if (m_ErrorShader != nullptr)
            DestroySingleObject(m_ErrorShader);
        m_ErrorShader = nullptr;
        GfxDeviceGLESTest::TearDown();
    }

    // The shell's rendering-API choice the device starts with (2 OpenGL ES 2.0, 3 OpenGL ES 3).
    virtual int RenderingAPI() const { return 3; }

    template<typename T>
    T* Track(T* object)
    {
        if (object != nullptr)
            m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    Shader* LoadShader(const std::string& source)
    {
        Shader* shader = Track(LoadPackedShaderSource(source));
        EXPECT_NE(nullptr, shader) << "the shader did not pack";
        return shader;
    }
    Shader* LoadProjectShader(const char* fileName) { return LoadShader(ReadProjectShaderSource(fileName)); }

    // The default materials made during the test go with it (their class forgets them).
    static void DestroyDefaultMaterials()
    {
        dynamic_array<Object*> materials(kMemTempAlloc);
        FindObjectsOfType(ClassID(Material), materials);
        for (Object* material : materials)
        {
            if (material->GetHideFlags() == kHideFlagsDroppedComponent)
                DestroySingleObject(material);
        }
    }

    Shader* m_ErrorShader = nullptr;
    std::vector<SInt32> m_Objects;
};
