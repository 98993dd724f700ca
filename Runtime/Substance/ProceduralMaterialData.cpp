/*
 * Manages the lifetime of what procedural material snapshots share: package data and linked
 * records are reference counted, while texels belong to a single image record. Copying a data
 * block adds a reference to its package and linked record, and destroying or overwriting it drops
 * them. The last release of either frees the memory behind it. Linked bytes belong to the package
 * or to the linked record, as storedInPackage tells, so just one of them frees the bytes.
 */
#include "Runtime/Substance/ProceduralMaterialData.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <cstring>

void SubstancePackageData::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (referenceCount.fetch_sub(1) == 1)
        ORVEX_DELETE(this, kMemSubstance);
}

SubstancePackageData::~SubstancePackageData()
{
    for (auto& [prototype, bytes] : linkedData)
        ORVEX_FREE(kMemSubstance, bytes);
}

UInt8* SubstancePackageData::GetLinkedData(const std::string& prototype) const
{
    auto found = linkedData.find(prototype);
    return found == linkedData.end() ? nullptr : found->second;
}

// Keeps its own copy, so the caller still owns the bytes passed in. The first data stored for a
// prototype stays: a second store returns false and leaves pointers from GetLinkedData valid.
bool SubstancePackageData::StoreLinkedData(const std::string& prototype, const void* bytes, size_t size)
{
    if (HasLinkedData(prototype))
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    void* copy = MallocWithLabel(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!copy)
    {
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    std::memcpy(copy, bytes, size);
    linkedData[prototype] = static_cast<UInt8*>(copy);
    return true;
}

void SubstanceLinkedData::Release()
{
    if (referenceCount.fetch_sub(1) != 1)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        // The system drops the record while it is still intact; without a system the handle is
        // released directly.
        system->ForgetLinkedData(*this);
        if (engineHandle)
            system->ReleaseEngineHandle(engineHandle);
    }
    else if (engineHandle)
        substance::HandleRelease(engineHandle);
    if (!storedInPackage)
        ORVEX_FREE(kMemSubstance, linkedData);
    // The record's memory is freed separately, so its destructor has to be run by hand.
    this->~SubstanceLinkedData();
    ORVEX_FREE(kMemSubstance, this);
}

// Being noexcept lets a growing vector move its records; copying them would lose the texels.
SubstanceInputImage::SubstanceInputImage(SubstanceInputImage&& other) noexcept
    : textureInstanceID(other.textureInstanceID), description(other.description), pixels(other.pixels)
{
    other.description = {0, 0, 0, 0, nullptr};
    other.pixels = nullptr;
}

SubstanceInputImage& SubstanceInputImage::operator=(const SubstanceInputImage& other)
{
    // Without this check, self-assignment would free the record's own texels.
    if (this != &other)
    {
        FreePixels();
        textureInstanceID = other.textureInstanceID;
    }
    return *this;
}

SubstanceInputImage& SubstanceInputImage::operator=(SubstanceInputImage&& other) noexcept
{
    if (this != &other)
    {
        FreePixels();
        textureInstanceID = other.textureInstanceID;
        description = other.description;
        pixels = other.pixels;
        other.description = {0, 0, 0, 0, nullptr};
        other.pixels = nullptr;
    }
    return *this;
}

void SubstanceInputImage::FreePixels()
{
    ORVEX_FREE(kMemSubstance, pixels);
    pixels = nullptr;
    description = {0, 0, 0, 0, nullptr};
}

ProceduralMaterialData::ProceduralMaterialData(const ProceduralMaterialData& other)
    : instanceID(other.instanceID), flags(other.flags), loadingBehavior(other.loadingBehavior), name(other.name),
      prototypeName(other.prototypeName), package(other.package), linked(other.linked), inputs(other.inputs),
      inputImages(other.inputImages), outputs(other.outputs), hash(other.hash)
{
    if (linked)
        linked->AddReference();
    if (package)
        package->AddReference();
}

ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    if (this == &other)
        return *this;
    // Referencing the new record before releasing the old keeps it alive when both blocks share
    // one: a count of 2 goes 3, then 2.
    if (other.linked)
        other.linked->AddReference();
    if (linked)
        linked->Release();
    SetPackage(other.package);
    instanceID = other.instanceID;
    flags = other.flags;
    loadingBehavior = other.loadingBehavior;
    name = other.name;
    prototypeName = other.prototypeName;
    linked = other.linked;
    inputs = other.inputs;
    inputImages = other.inputImages;
    outputs = other.outputs;
    hash = other.hash;
    return *this;
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    // Goes before the package, which may own the linked bytes this record points to.
    if (linked)
        linked->Release();
    SetPackage(nullptr);
}

void ProceduralMaterialData::SetPackage(SubstancePackageData* shared)
{
    // Adding first makes setting the same package harmless: a count of 1 goes 2, then 1, and never
    // reaches 0. Null just drops the held reference.
    if (shared)
        shared->AddReference();
    if (package)
        package->Release();
    package = shared;
}
