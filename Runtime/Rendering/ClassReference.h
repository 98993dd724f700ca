#pragma once
// A reference to an object of a class whose C++ type this library does not see (a material, a
// light, a shader variant collection): serialized exactly like a PPtr of that class and resolved
// by class ID, so it answers only objects of that class (or derived from it). A class the engine
// does not have (negative ID) never resolves; the reference is still kept and written back.
//   ClassReference<ClassID(Material), MaterialName> m_SkyboxMaterial;
//   if (Object* material = m_SkyboxMaterial.Resolve()) ...

#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

// Name gives the class name: struct MaterialName { static const char* Get() { return "Material"; } };
template<int kClassID, typename Name>
class ClassReference
{
public:
    SInt32 GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(SInt32 instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The object, loaded when needed; null when it is missing or of another class.
    Object* Resolve() const
    {
        if (kClassID < 0)
            return nullptr;
        Object* object = DereferenceInstanceID(m_InstanceID);
        if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), kClassID))
            return nullptr;
        return object;
    }

    static const char* GetTypeString()
    {
        static char buffer[64];
        static const bool built = (std::snprintf(buffer, sizeof(buffer), "PPtr<%s>", Name::Get()), true);
        (void)built;
        return buffer;
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceID(m_InstanceID, transfer);
    }

private:
    SInt32 m_InstanceID = 0;
};
