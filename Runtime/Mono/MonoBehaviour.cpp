#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/Serialization/TransferScriptFields.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

ORVEX_IMPLEMENT_CLASS(MonoBehaviour, MonoBehaviour, nullptr, nullptr, nullptr)

namespace mono_behaviour_detail
{
// The script asset of the reference: during a file load among the loaded and loading objects
// only (a load must not start another), otherwise dereferenced.
MonoScript* FindScript(PPtr<MonoScript> script, UInt32 transferFlags)
{
    if (script.IsNull())
        return nullptr;
    const bool loading = (transferFlags & kReadWriteFromSerializedFile) && (transferFlags & kLoadByInstanceID);
    return CastObjectTo<MonoScript>(ResolveInstanceIDForTransfer(script.GetInstanceID(), loading));
}
} // namespace mono_behaviour_detail

MonoBehaviour::MonoBehaviour(MemoryLabel label) : Behaviour(label), m_ScriptCache(nullptr)
{
}

template<typename TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_Name, "m_Name", kHiddenPartMetaFlag);
        transfer.Align();
    }
}

template<typename TransferFunction, typename ScriptFields>
void MonoBehaviour::TransferWithScriptFields(TransferFunction& transfer, ScriptFields scriptFields)
{
    const PPtr<MonoScript> previous = m_Script;
    Transfer(transfer);
    // A read or a remap that writes back may bring another script: its class's fields follow.
    if constexpr (TransferFunction::IsReading())
        BindScriptAfterRead(previous, transfer.GetFlags());
    else if constexpr (TransferFunction::IsRemapping())
    {
        if (transfer.IsWritingBack() && m_Script != previous)
            BindScriptAfterRead(previous, transfer.GetFlags());
    }
    if (ScriptingObjectPtr instance = GetInstance())
        scriptFields(transfer, instance, GetClass(), m_ScriptCache);
}

void MonoBehaviour::WriteBinary(BinaryWriteTransfer& transfer)
{
    TransferWithScriptFields(transfer, &TransferScriptFieldsBinaryWrite);
}

void MonoBehaviour::ReadBinary(BinaryReadTransfer& transfer)
{
    TransferWithScriptFields(transfer, &TransferScriptFieldsBinaryRead);
}

void MonoBehaviour::ReadBinarySwapped(SwappedBinaryReadTransfer& transfer)
{
    TransferWithScriptFields(transfer, &TransferScriptFieldsSwappedBinaryRead);
}

void MonoBehaviour::RemapObjectRefs(ObjectRefRemapTransfer& transfer)
{
    TransferWithScriptFields(transfer, &TransferScriptFieldsRemapRefs);
}

void MonoBehaviour::BuildTypeTree(TypeTreeBuilder& transfer)
{
    transfer.BeginRoot(ClassIDToString(QueryClassID()), this);
    TransferWithScriptFields(transfer, [](TypeTreeBuilder& builder, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                          MonoScriptCache* cache) {
        // Script fields inside the instance carry their offsets from it, marked with bit 31.
        builder.SetScriptRange(instance, size_t(ScriptingClassGetInstanceSize(klass)));
        TransferScriptFieldsTypeTree(builder, instance, klass, cache);
    });
    transfer.EndNode();
}

void MonoBehaviour::ReadConverting(ConvertingReadTransfer& transfer)
{
    if (!transfer.BeginRoot(ClassIDToString(QueryClassID())))
        return;
    TransferWithScriptFields(transfer, [](ConvertingReadTransfer& reader, ScriptingObjectPtr instance,
                                          ScriptingClassPtr klass, MonoScriptCache* cache) {
        // Renamed script fields are registered under the script class's name.
        reader.SetCurrentFieldTypeName(ScriptingClassGetName(klass));
        TransferScriptFieldsConvertingRead(reader, instance, klass, cache);
    });
    transfer.EndField();
}

const char* MonoBehaviour::GetName() const
{
    if (const Orvex::GameObject* gameObject = GetGameObjectPtr())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        Super::SetName(name);
    else
        m_Name = name;
}

void MonoBehaviour::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
}

ScriptingClassPtr MonoBehaviour::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

void MonoBehaviour::SetScript(PPtr<MonoScript> script)
{
    m_Script = script;
    MonoScript* asset = mono_behaviour_detail::FindScript(script, 0);
    ScriptingClassPtr klass = asset != nullptr ? asset->GetClass() : nullptr;
    if (klass != GetClass() || (klass != nullptr && GetInstance() == nullptr))
        RebuildMonoInstance(klass);
}

void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass)
{
    if (klass != GetClass() || (klass != nullptr && GetInstance() == nullptr))
        RebuildMonoInstance(klass);
}

void MonoBehaviour::SetScriptBeforeRead(SInt32 scriptInstanceID, Object* script)
{
    m_Script.SetInstanceID(scriptInstanceID);
    MonoScript* asset = CastObjectTo<MonoScript>(script);
    ScriptingClassPtr klass = asset != nullptr ? asset->GetClass() : nullptr;
    if (klass != GetClass())
        RebuildMonoInstance(klass);
}

void MonoBehaviour::BindScriptAfterRead(PPtr<MonoScript> previous, UInt32 transferFlags)
{
    // A script that could not be found before the read may be there now.
    if (m_Script == previous && (GetInstance() != nullptr || m_Script.IsNull()))
        return;
    MonoScript* asset = mono_behaviour_detail::FindScript(m_Script, transferFlags);
    ScriptingClassPtr klass = asset != nullptr ? asset->GetClass() : nullptr;
    if (klass == nullptr && m_Script == previous)
        return;
    if (klass != GetClass() || (klass != nullptr && GetInstance() == nullptr))
        RebuildMonoInstance(klass);
}

void MonoBehaviour::RebuildMonoInstance(ScriptingClassPtr klass)
{
    if (GetInstance() != nullptr)
        BindScriptingObject(nullptr);
    if (m_ScriptCache != nullptr)
    {
        m_ScriptCache->Release();
        m_ScriptCache = nullptr;
    }
    if (klass == nullptr)
        return;
    m_ScriptCache = GetOrCreateMonoScriptCache(klass, this);
    // Only a script component or scriptable object class that can be instantiated gets an instance.
    if (!m_ScriptCache->IsUsable())
        return;
    ScriptingObjectPtr instance = ScriptingObjectNew(klass);
    if (instance == nullptr)
        return;
    ScriptingObjectSetInstanceID(instance, GetInstanceID());
    ScriptingObjectSetCachedPtr(instance, this);
    BindScriptingObject(instance);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectConstruct(instance, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, GetInstanceID(), "");
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    if (const MonoScript* script = CastObjectTo<MonoScript>(Object::IDToPointerLocked(m_Script.GetInstanceID())))
        return std::string(script->GetFullClassName().c_str());
    ScriptingClassPtr klass = GetClass();
    if (klass == nullptr)
        return std::string();
    const std::string namespaceName = ScriptingClassGetNamespace(klass);
    return namespaceName.empty() ? std::string(ScriptingClassGetName(klass))
                                 : namespaceName + "." + ScriptingClassGetName(klass);
}
