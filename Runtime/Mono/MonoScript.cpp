#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

ORVEX_IMPLEMENT_CLASS(MonoScript, MonoScript, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(MonoScript)

MonoScript::MonoScript(MemoryLabel label)
    : TextAsset(label), m_ExecutionOrder(0), m_IsEditorScript(false)
{
}

template<typename TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text asset's own fields are not part of a script asset's data.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
    transfer.Transfer(m_ClassName, "m_ClassName", 16);
    transfer.Transfer(m_Namespace, "m_Namespace", 16);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHiddenPartMetaFlag);
    if constexpr (TransferFunction::IsReading())
        InvalidateClass();
}

void MonoScript::SetClassNames(const char* className, const char* namespaceName, const char* assemblyName)
{
    m_ClassName = className;
    m_Namespace = namespaceName;
    m_AssemblyName = assemblyName;
    InvalidateClass();
}

std::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return std::string(m_ClassName.c_str());
    return std::string(m_Namespace.c_str()) + "." + m_ClassName.c_str();
}

ScriptingClassPtr MonoScript::GetClass()
{
    if (m_ClassResolved.load(std::memory_order_acquire))
        return m_Class.load(std::memory_order_acquire);
    // Two threads may look the class up at once; both find the same class.
    ScriptingClassPtr klass = m_ClassName.empty()
                                  ? nullptr
                                  : GetScriptingClass(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str());
    m_Class.store(klass, std::memory_order_release);
    m_ClassResolved.store(true, std::memory_order_release);
    return klass;
}

void MonoScript::PostLoad(int mode)
{
    Super::PostLoad(mode);
    GetClass();
}

void MonoScript::PostLoadOnLoadingThread()
{
    Super::PostLoadOnLoadingThread();
    GetClass();
}
