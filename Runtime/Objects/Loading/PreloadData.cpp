/*
 * Moves the asset references and dependency names through a single Transfer template, whose
 * compile-time branches fit it to writing, reading, converting and remapping. Names pass through a
 * temporary list of plain strings, filled from the member before a write and copied back after a
 * read.
 */
#include "Runtime/Objects/Loading/PreloadData.h"

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <type_traits>

ORVEX_IMPLEMENT_CLASS(PreloadData, PreloadData, nullptr, nullptr, nullptr)

namespace PreloadDataDetail
{
typedef dynamic_array<CoreString> NameList;

// Whether the field just transferred was in the data: the converting read may find it missing,
// the binary readers always read it.
template<typename TransferFunction>
bool WasRead(const TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        return transfer.DidReadLastField();
    else
        return true;
}
} // namespace PreloadDataDetail

PreloadData::PreloadData(MemoryLabel label)
    : NamedObject(label), m_Assets(kMemDynamicArray), m_Dependencies(kMemDynamicArray)
{
}

void PreloadData::CollectAssets(dynamic_array<SInt32>& instanceIDs) const
{
    // Null references keep their place as 0, so indices match the asset list.
    instanceIDs.resize(m_Assets.size());
    for (size_t i = 0; i < m_Assets.size(); ++i)
        instanceIDs[i] = m_Assets[i].GetInstanceID();
}

void PreloadData::AddDependency(const char* bundleName)
{
    m_Dependencies.emplace_back(bundleName, kMemString);
}

template<typename TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");

    // The names hold no references; they travel as plain strings.
    if constexpr (TransferFunction::IsRemapping())
        return;
    else
    {
        PreloadDataDetail::NameList names(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
        {
            for (const ConstantString& name : m_Dependencies)
                names.emplace_back(name.c_str());
        }
        transfer.Transfer(names, "m_Dependencies");
        if constexpr (TransferFunction::IsReading())
        {
            // Must directly follow the names' transfer, since it asks about the last field. If the
            // field was missing, the empty temporary list would otherwise wipe the existing names.
            if (!PreloadDataDetail::WasRead(transfer))
                return;
            m_Dependencies.clear();
            for (const CoreString& name : names)
                m_Dependencies.emplace_back(name.c_str(), kMemString);
        }
    }
}

ORVEX_IMPLEMENT_SERIALIZE(PreloadData)
