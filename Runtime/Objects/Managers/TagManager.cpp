/*
 * Maps tag names and layer names to numbers and back, and keeps the ordered list of sorting
 * layers. A read first restores the built-in names with ResetToDefaults, then adds the stored user
 * tags and user layers through the same two Register methods, and last locates the default sorting
 * layer. Its index is the zero point for the values given by GetSortingLayerValueFromUniqueID. A
 * write leaves out the built-in tags but stores the names of all layers.
 */
#include "Runtime/Objects/Managers/TagManager.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>

ORVEX_IMPLEMENT_CLASS(TagManager, TagManager, nullptr, nullptr, nullptr)

namespace TagManagerDetail
{
// Carried into type trees with the two name lists.
constexpr UInt32 kNameListMetaFlags = 0x800;

typedef dynamic_array<CoreString> NameList;

// Gives the lookups that return a reference something to refer to when there is no name; a local
// string would be gone by the time the caller used it.
const CoreString& EmptyName()
{
    static const CoreString s_Empty;
    return s_Empty;
}

std::string AlreadyRegistered(const char* what, const CoreString& name)
{
    return std::string(what) + name.c_str() + " already registered";
}

// Whether the field just transferred was in the data: the converting read may find it missing,
// the binary readers always read it.
template<typename TransferFunction>
bool WasFieldRead(const TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        return transfer.DidReadLastField();
    else
        return true;
}
} // namespace TagManagerDetail

TagManager::TagManager(MemoryLabel label)
    : GlobalGameManager(label), m_SortingLayers(label), m_DefaultSortingLayerIndex(0)
{
}

// Everything is cleared before the built-in names are registered, since the Register methods keep
// what is already there and log a message for each clash.
void TagManager::ResetToDefaults()
{
    m_TagNameToNumber.clear();
    m_TagNumberToName.clear();
    m_LayerNameToNumber.clear();
    for (CoreString& name : m_LayerNames)
        name.clear();

    m_SortingLayers.clear();
    SortingLayerEntry& defaultLayer = m_SortingLayers.emplace_back();
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    m_DefaultSortingLayerIndex = 0;

    // Number 4 gets no name, so TagToString(4) returns the empty name after a reset.
    RegisterDefaultTag(0, "Untagged");
    RegisterDefaultTag(1, "Respawn");
    RegisterDefaultTag(2, "Finish");
    RegisterDefaultTag(3, "EditorOnly");
    RegisterDefaultTag(5, "MainCamera");
    RegisterDefaultTag(7, "GameController");
    RegisterDefaultTag(6, "Player");

    // Layer 3 is likewise left unnamed.
    RegisterDefaultLayer(0, "Default");
    RegisterDefaultLayer(1, "TransparentFX");
    RegisterDefaultLayer(2, "Ignore Raycast");
    RegisterDefaultLayer(4, "Water");
    RegisterDefaultLayer(5, "UI");
}

void TagManager::RegisterDefaultTag(UInt32 tag, const CoreString& name)
{
    // The two maps are filled independently, and an existing entry wins in each. If a user tag
    // 20000 is named "Player", the name still leads to 6, while number 20000 also gives "Player",
    // and the clash is logged.
    if (!m_TagNameToNumber.emplace(name, tag).second && !name.empty())
        LogStringObject(TagManagerDetail::AlreadyRegistered("Default GameObject Tag: ", name), this);
    if (!m_TagNumberToName.emplace(tag, name).second)
        LogStringObject(TagManagerDetail::AlreadyRegistered("Default GameObject Tag for name: ", name), this);
}

void TagManager::RegisterDefaultLayer(UInt32 layer, const CoreString& name)
{
    if (layer >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return;
    }
    // Several layers may be unnamed, so a repeated empty name passes without a message.
    if (!m_LayerNameToNumber.emplace(name, layer).second && !name.empty())
        LogStringObject(TagManagerDetail::AlreadyRegistered("Default GameObject BitMask: ", name), this);
    // A layer that already has a name keeps it; the new name is logged and not stored in the slot.
    if (!m_LayerNames[layer].empty())
        LogStringObject(TagManagerDetail::AlreadyRegistered("Default GameObject BitMask for name: ", name), this);
    else
        m_LayerNames[layer] = name;
}

int TagManager::StringToTag(const char* name) const
{
    // A null name is looked up as the empty one. The result is -1 for a name that isn't
    // registered.
    auto found = m_TagNameToNumber.find(name != nullptr ? name : "");
    return found == m_TagNameToNumber.end() ? -1 : int(found->second);
}

const CoreString& TagManager::TagToString(UInt32 tag) const
{
    auto found = m_TagNumberToName.find(tag);
    return found == m_TagNumberToName.end() ? TagManagerDetail::EmptyName() : found->second;
}

const CoreString& TagManager::LayerToString(UInt32 layer) const
{
    // The number is unsigned, so a negative one passed by a caller arrives as a very large value
    // and is caught here too.
    if (layer >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return TagManagerDetail::EmptyName();
    }
    return m_LayerNames[layer];
}

// The value is the layer's position relative to the default layer, so layers before it are
// negative. With the default at index 2, the layer at index 0 has the value -2 and the one at
// index 3 has 1. An unknown ID gives 0, the same as the default layer; IsSortingLayerUniqueIDValid
// tells the two apart.
int TagManager::GetSortingLayerValueFromUniqueID(UInt32 uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return int(i) - m_DefaultSortingLayerIndex;
    }
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(UInt32 uniqueID) const
{
    if (uniqueID == 0)
        return true;
    return std::any_of(m_SortingLayers.begin(), m_SortingLayers.end(),
                       [uniqueID](const SortingLayerEntry& entry) { return entry.uniqueID == uniqueID; });
}

void TagManager::EnsureDefaultSortingLayer()
{
    // The default layer is recognised by its unique ID 0 and not by its name, so a renamed one is
    // still found.
    auto found = std::find_if(m_SortingLayers.begin(), m_SortingLayers.end(),
                              [](const SortingLayerEntry& entry) { return entry.uniqueID == 0; });
    if (found == m_SortingLayers.end())
    {
        SortingLayerEntry defaultLayer;
        defaultLayer.name = "Default";
        defaultLayer.uniqueID = 0;
        // Placed in front, so the layers already in the list keep their order and get the values
        // 1, 2 and so on.
        m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
        m_DefaultSortingLayerIndex = 0;
        return;
    }
    m_DefaultSortingLayerIndex = int(found - m_SortingLayers.begin());
}

template<typename TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Data of version 1 held the layers in another form, which TransferLayersRead picks out by
    // this number.
    transfer.SetVersion(2);
    // No references: the remapper has nothing to visit.
    if constexpr (TransferFunction::IsReading())
        TransferRead(transfer);
    else if constexpr (!TransferFunction::IsRemapping())
        TransferWrite(transfer);
}

template<typename TransferFunction>
void TagManager::TransferWrite(TransferFunction& transfer)
{
    TagManagerDetail::NameList tags(kMemTempAlloc);
    // Starts past the built-in tags. Only names are written, in order of number, and a read
    // numbers them afresh from 20000. Tags at 20000 and 20002 would therefore come back as 20000
    // and 20001.
    for (auto it = m_TagNumberToName.lower_bound(kFirstUserTag);
         it != m_TagNumberToName.end() && it->first <= kLastWrittenUserTag; ++it)
        tags.push_back(it->second);
    transfer.Transfer(tags, "tags", TagManagerDetail::kNameListMetaFlags);

    TagManagerDetail::NameList layers(m_LayerNames, m_LayerNames + kLayerCount, kMemTempAlloc);
    // The built-in layers are included so that a name's place in the list is its layer number.
    transfer.Transfer(layers, "layers", TagManagerDetail::kNameListMetaFlags);

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    transfer.Align();
}

template<typename TransferFunction>
void TagManager::TransferRead(TransferFunction& transfer)
{
    // Done before any field is read: a field missing from the data then leaves the defaults in
    // place, and a second read doesn't clash with the names of the first.
    ResetToDefaults();

    // User tags take the numbers from 20000 in stored order; empty names take none.
    TagManagerDetail::NameList tags(kMemTempAlloc);
    transfer.Transfer(tags, "tags", TagManagerDetail::kNameListMetaFlags);
    if (TagManagerDetail::WasFieldRead(transfer))
    {
        UInt32 tag = kFirstUserTag;
        for (const CoreString& name : tags)
        {
            // The number advances only for a name that is used: "A", "", "B" gives A 20000 and B
            // 20001.
            if (!name.empty())
                RegisterDefaultTag(tag++, name);
        }
    }

    // Tags, layers and sorting layers have to be read in the order TransferWrite stores them,
    // because binary data is taken in sequence.
    TransferLayersRead(transfer);

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    transfer.Align();
    // The list just read may hold the default layer at any index or not at all, so the index set
    // by the reset can't be relied on.
    EnsureDefaultSortingLayer();
}

template<typename TransferFunction>
void TagManager::TransferLayersRead(TransferFunction& transfer)
{
    // Version 1 stored each layer as a field of its own.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsVersion(1))
        {
            for (UInt32 layer = 0; layer < kLayerCount; ++layer)
            {
                char fieldName[64];
                // Both forms carry the overall layer number; the count doesn't start again at the
                // first user layer.
                std::snprintf(fieldName, sizeof(fieldName),
                              layer < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", int(layer));
                CoreString name = m_LayerNames[layer];
                transfer.Transfer(name, fieldName);
                // Built-in fields are transferred but not registered, and a user layer missing
                // from the data stays unnamed.
                if (layer >= kFirstUserLayer && transfer.DidReadLastField())
                    RegisterDefaultLayer(layer, name);
            }
            return;
        }
    }

    // Only the user layers are taken; the built-in names stay.
    TagManagerDetail::NameList layers(m_LayerNames, m_LayerNames + kLayerCount, kMemTempAlloc);
    transfer.Transfer(layers, "layers", TagManagerDetail::kNameListMetaFlags);
    if (!TagManagerDetail::WasFieldRead(transfer))
        return;
    // Names beyond the last layer are dropped. A shorter list leaves the remaining layers unnamed,
    // and one that ends before the first user layer registers nothing.
    const UInt32 count = UInt32(std::min(layers.size(), size_t(kLayerCount)));
    for (UInt32 layer = kFirstUserLayer; layer < count; ++layer)
        RegisterDefaultLayer(layer, layers[layer]);
}

ORVEX_IMPLEMENT_SERIALIZE(TagManager)

TagManager& GetTagManager()
{
    return *static_cast<TagManager*>(GetManagerFromTable(TagManager::kManagerTableSlot));
}
