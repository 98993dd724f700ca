#pragma once
// Test classes for serialized files and the persistent manager, registered under class IDs no
// engine class uses for the lifetime of a ScopedSerializedTestClasses, and a persistent manager
// installed for the lifetime of a ScopedPersistentManager.
//   ScopedSerializedTestClasses classes;
//   ScopedPersistentManager manager;
//   SerializedTestAsset* asset = SerializedTestAsset::Make(7, "seven");

#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ObjectDefines.h"
#include "Runtime/Objects/Persistent/PathNamePersistentManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <string>

// Declares a test class's identity, factory and its six transfer entries in the class body.
#define ORVEX_SERIALIZED_TEST_CLASS(ClassName, BaseClass, ID)                                                        \
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(ClassName, BaseClass, ID)                                                     \
    static Object* Create(MemoryLabel label, ObjectCreationMode)                                                     \
    {                                                                                                                \
        return ORVEX_NEW(ClassName, label)(label);                                                                   \
    }                                                                                                                \
    static void Register()                                                                                           \
    {                                                                                                                \
        GetClassRegistry().RegisterClassType(kClassID, Super::kClassID, #ClassName, int(sizeof(ClassName)), &Create, \
                                             false);                                                                 \
    }                                                                                                                \
    ORVEX_SERIALIZE_ENTRIES(, override, #ClassName)

// Records "<name>(<mode>)" for every PostLoad in TestHookLog.
inline void RecordTestPostLoad(const std::string& name, int mode)
{
    TestHookLog().push_back(name + "(" + std::to_string(mode) + ")");
}

// An asset with a field of every width, a string, an array and a reference.
class SerializedTestAsset : public EditorExtension
{
    ORVEX_SERIALIZED_TEST_CLASS(SerializedTestAsset, EditorExtension, 310)

    explicit SerializedTestAsset(MemoryLabel label) : EditorExtension(label), m_Numbers(kMemBaseObject) {}

    static SerializedTestAsset* Make(SInt32 value, const char* text)
    {
        SerializedTestAsset* asset =
            static_cast<SerializedTestAsset*>(Object::Produce(kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        asset->m_Value = value;
        asset->m_Text = text;
        return asset;
    }

    void PostLoad(int mode) override { RecordTestPostLoad(m_Text.c_str(), mode); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Small, "m_Small");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(m_Ratio, "m_Ratio");
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Text, "m_Text");
        transfer.Transfer(m_Numbers, "m_Numbers");
        transfer.Transfer(m_Reference, "m_Reference");
        // A routine that follows a reference in the middle of a read (which it must not do).
        if constexpr (TransferFunction::IsReading())
        {
            if (s_DereferenceWhileReading)
                s_DereferencedWhileReading = m_Reference.Dereference();
        }
    }

    SInt32 m_Value = 0;
    UInt16 m_Small = 0;
    UInt8 m_Flag = 0;
    float m_Ratio = 0.0f;
    SInt64 m_Big = 0;
    CoreString m_Text;
    dynamic_array<SInt32> m_Numbers;
    PPtr<Object> m_Reference;

    static inline bool s_DereferenceWhileReading = false;
    static inline Object* s_DereferencedWhileReading = nullptr;
};

// A global manager that records its PostLoad.
class SerializedTestManager : public GlobalGameManager
{
    ORVEX_SERIALIZED_TEST_CLASS(SerializedTestManager, GlobalGameManager, 311)

    explicit SerializedTestManager(MemoryLabel label) : GlobalGameManager(label) {}

    void PostLoad(int mode) override { RecordTestPostLoad("manager", mode); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Setting, "m_Setting");
    }

    SInt32 m_Setting = 0;
};

// A component that records its PostLoad.
class SerializedTestComponent : public Orvex::Component
{
    ORVEX_SERIALIZED_TEST_CLASS(SerializedTestComponent, Orvex::Component, 312)

    explicit SerializedTestComponent(MemoryLabel label) : Component(label) {}

    void PostLoad(int mode) override { RecordTestPostLoad("component" + std::to_string(m_Tag), mode); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Tag, "m_Tag");
    }

    SInt32 m_Tag = 0;
};

// Registers the test classes and rebuilds the derivation matrix; removes them again.
class ScopedSerializedTestClasses
{
public:
    ScopedSerializedTestClasses()
    {
        SerializedTestAsset::Register();
        SerializedTestManager::Register();
        SerializedTestComponent::Register();
        GetClassRegistry().BuildDerivationMatrix();
        TestHookLog().clear();
    }
    ~ScopedSerializedTestClasses()
    {
        GetClassRegistry().UnregisterClassType(SerializedTestAsset::kClassID);
        GetClassRegistry().UnregisterClassType(SerializedTestManager::kClassID);
        GetClassRegistry().UnregisterClassType(SerializedTestComponent::kClassID);
        GetClassRegistry().BuildDerivationMatrix();
        SerializedTestAsset::s_DereferenceWhileReading = false;
        SerializedTestAsset::s_DereferencedWhileReading = nullptr;
    }
    ScopedSerializedTestClasses(const ScopedSerializedTestClasses&) = delete;
    ScopedSerializedTestClasses& operator=(const ScopedSerializedTestClasses&) = delete;
};

// A fresh PathNamePersistentManager as the process's manager; the previous one comes back after.
class ScopedPersistentManager
{
public:
    ScopedPersistentManager() : m_Previous(GetPersistentManager())
    {
        m_Manager = ORVEX_NEW(PathNamePersistentManager, kMemManager)();
        SetPersistentManager(m_Manager);
    }
    ~ScopedPersistentManager()
    {
        SetPersistentManager(m_Previous);
        ORVEX_DELETE(m_Manager, kMemManager);
    }
    ScopedPersistentManager(const ScopedPersistentManager&) = delete;
    ScopedPersistentManager& operator=(const ScopedPersistentManager&) = delete;

    PathNamePersistentManager& operator*() { return *m_Manager; }
    PathNamePersistentManager* operator->() { return m_Manager; }

private:
    PersistentManager* m_Previous;
    PathNamePersistentManager* m_Manager;
};

// Stored type trees made by hand, as crafted files hold them.
inline TypeTree NewTestTreeRoot(const char* className)
{
    TypeTree tree;
    tree.SetTypeName(tree.Root(), className);
    tree.SetFieldName(tree.Root(), "Base");
    return tree;
}

inline TypeTreeIterator AddTestTreeNode(TypeTree& tree, TypeTreeIterator father, const char* type, const char* name,
                                        SInt32 byteSize, bool isArray = false)
{
    TypeTreeIterator node = tree.AddChildNode(father);
    tree.SetTypeName(node, type);
    tree.SetFieldName(node, name);
    tree.GetNode(node.GetIndex()).m_ByteSize = byteSize;
    tree.GetNode(node.GetIndex()).m_IsArray = isArray ? 1 : 0;
    return node;
}

// "<name> (vector)" holding an "Array" with its "size"; the caller adds the element ("data").
inline TypeTreeIterator AddTestTreeVector(TypeTree& tree, TypeTreeIterator father, const char* name)
{
    TypeTreeIterator array =
        AddTestTreeNode(tree, AddTestTreeNode(tree, father, "vector", name, -1), "Array", "Array", -1, true);
    AddTestTreeNode(tree, array, "int", "size", 4);
    return array;
}
