#pragma once
// ScriptMapper: the global manager that finds shaders by name. It holds the name of every shader
// the build included (loaded with the other global managers) and knows the former names of the
// built-in shaders, so that content using a former name keeps working.
//
//   if (Shader* shader = GetScriptMapper().LookupShaderByName("Legacy Shaders/Diffuse")) ...

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

#include <map>

class Shader;

struct ShaderReferenceLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};

// Shaders by name. The stored map goes from shader to name (by instance ID); the name index, made
// again after every read, from name to shaders in that order.
class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, CoreString, ShaderReferenceLess> ObjectToName;
    typedef std::multimap<CoreString, PPtr<Shader>> NameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }

    // The shader of the name (exact bytes): the last one found after the first that is not fully
    // hidden (hide flags 61), or the first found; null when none resolves.
    Shader* Find(const char* name) const;
    void RebuildNameIndex();
    // Adds or renames an entry (for tools that build the manager).
    void Add(const PPtr<Shader>& shader, const CoreString& name);
    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsReading())
            m_ObjectToName.clear();
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
        if constexpr (TransferFunction::IsReading())
            RebuildNameIndex();
    }

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameIndex;
};

class ScriptMapper : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

public:
    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(ScriptMapper)),
        // Transfers with this flag leave the shader list out unless it is to be preloaded.
        kTransferLeavesShadersOut = 0x2000000,
    };

    explicit ScriptMapper(MemoryLabel label);

    // By name, then by the name a former name now has (one step).
    Shader* LookupShaderByName(const char* name) const;
    NameToObjectMap& GetShaders() { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool m_PreloadShaders;
    NameToObjectMap m_Shaders;
};

template<typename TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The presence test reads the flag as it is before this transfer reads it.
    if ((transfer.GetFlags() & kTransferLeavesShadersOut) == 0 || m_PreloadShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
    transfer.Align();
}

// The manager of manager-table slot 4; null when not loaded.
ScriptMapper* GetScriptMapperPointer();
ScriptMapper& GetScriptMapper();

// The current name of a built-in shader's former name, or null.
const char* FindShaderNameAlias(const char* name);

// The shader a fallback, dependency or UsePass name names, parsed (the current shader name kept).
// Mode 1 (a baked shader): only among the list's shaders, by parsed name or former name. Any
// other mode: by the script mapper; mode 0 also appends what it found to the list once.
Shader* FindShaderForDependency(const char* name, dynamic_array<PPtr<Shader>>& shaders, int mode);
