#pragma once
// TagManager: the project's vocabulary of game-object tags, the names of the 32 layers and the
// sorting layers. Tags 0-7 and layers 0-7 are built in; user tags are numbered from 20000 in the
// order they are stored, user layers are 8-31. Every read first installs the built-in vocabulary,
// so stored data never renames a built-in tag or layer.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"

#include <functional>
#include <map>

// One sorting layer; unique ID 0 is the default layer.
struct SortingLayerEntry
{
    CoreString name;
    UInt32 uniqueID = 1;

    static const char* GetTypeString() { return "SortingLayerEntry"; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

class TagManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(TagManager)),
        kLayerCount = 32,
        kFirstUserLayer = 8,
        kFirstUserTag = 20000,
        // The highest tag number that is written back.
        kLastWrittenUserTag = 30000,
    };

    typedef dynamic_array<SortingLayerEntry> SortingLayers;

    // The vocabulary stays empty until InitializeDefaults or a read.
    explicit TagManager(MemoryLabel label);

    void InitializeDefaults() override { ResetToDefaults(); }
    // Replaces the vocabulary by the built-in tags, layers and the default sorting layer.
    void ResetToDefaults();

    // The tag number of a name, -1 when the name is no tag.
    int StringToTag(const char* name) const;
    // The name of a tag number, the empty string when the number is no tag.
    const CoreString& TagToString(UInt32 tag) const;
    // The name of a layer (empty when unnamed); beyond 31 an error and the empty string.
    const CoreString& LayerToString(UInt32 layer) const;

    // The sorting value of a sorting layer: its index minus the default layer's index; 0 for the
    // default layer's ID 0 and for an ID no layer has.
    int GetSortingLayerValueFromUniqueID(UInt32 uniqueID) const;
    bool IsSortingLayerUniqueIDValid(UInt32 uniqueID) const;
    const SortingLayers& GetSortingLayers() const { return m_SortingLayers; }

    // Registrations keep the first name or number given and log a second one.
    void RegisterDefaultTag(UInt32 tag, const CoreString& name);
    void RegisterDefaultLayer(UInt32 layer, const CoreString& name);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<typename TransferFunction>
    void TransferRead(TransferFunction& transfer);
    template<typename TransferFunction>
    void TransferLayersRead(TransferFunction& transfer);
    template<typename TransferFunction>
    void TransferWrite(TransferFunction& transfer);

    // Inserts {"Default", 0} at the front when no layer has ID 0, then finds the default layer.
    void EnsureDefaultSortingLayer();

    template<typename Key, typename Value>
    using LabelledMap = std::map<Key, Value, std::less<>, LabelledAllocator<std::pair<const Key, Value>, kMemManager>>;

    LabelledMap<CoreString, UInt32> m_TagNameToNumber;
    LabelledMap<UInt32, CoreString> m_TagNumberToName;
    // Only notices a layer name given twice.
    LabelledMap<CoreString, UInt32> m_LayerNameToNumber;
    CoreString m_LayerNames[kLayerCount];
    SortingLayers m_SortingLayers;
    int m_DefaultSortingLayerIndex;
};

// The manager of manager-table slot 2; it must be loaded.
TagManager& GetTagManager();
