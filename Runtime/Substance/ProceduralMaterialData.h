#pragma once
// The runtime block of a procedural material as the system's worker sees it: a snapshot of the
// material's inputs and outputs travels in a command, is linked and computed on the worker, and
// comes back to the material on the main thread. Also the package's shared data and the linked
// record that materials linked together share.

#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Core/Hashing/Hash128.h"
#include "Runtime/Core/Kernel/BaseTypes.h"

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

// Material flag bits.
enum ProceduralMaterialFlags : UInt32
{
    kProceduralAnimated = 0x4,
    kProceduralTexturesShared = 0x8,
    kProceduralConstSizeAndSeed = 0x20,
    kProceduralGenerateOnDemand = 0x40,
    kProceduralSharePackageData = 0x80,
    kProceduralTextureSettingsChanged = 0x200,
    kProceduralFailed = 0x800,
    kProceduralReadable = 0x1000,
    kProceduralAwaitingFirstIntegration = 0x8000,
    kProceduralOutputsCached = 0x10000,
    kProceduralInputsChangedSinceCached = 0x20000,
    kProceduralFrozen = 0x40000,
    kProceduralRegenerateAll = 0x80000,
};

// Input flag bits.
enum SubstanceInputFlags : UInt32
{
    kSubstanceInputNoHint = 1,
    kSubstanceInputValueChanged = 2,
    kSubstanceInputHintRequested = 4,
    kSubstanceInputMustApply = 8,
    kSubstanceInputClamp = 0x10,
};

// The property types of inputs the material treats apart.
enum SubstancePropertyType : SInt32
{
    kSubstancePropertyEnum = 7,
    kSubstancePropertyTexture = 8,
};

struct SubstanceEnumItem
{
    SInt32 value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer); // ProceduralMaterial.h
};

struct SubstanceInput
{
    std::string name;
    std::string label;
    std::string group;
    std::string visibleIf;
    SInt32 propertyType = 0;
    UInt32 uid = 0; // current
    UInt32 declaredUid = 0;
    SInt32 internalIndex = -1;
    UInt32 internalType = 0;
    UInt32 flags = 0;
    float value[4] = {0, 0, 0, 0};
    SInt32 textureInstanceID = 0; // the value of a texture input
    std::vector<std::string> componentLabels;
    float minimum = 0;
    float maximum = 0;
    float step = 0;
    std::vector<SubstanceEnumItem> enumValues;
    std::set<UInt32> alteredTexturesUID;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer); // ProceduralMaterial.h
};

// Components of a value by internal type (0 for image and unsupported types); 4, 8, 9 and 10
// are integer types.
inline int SubstanceInputComponentCount(UInt32 internalType)
{
    switch (internalType)
    {
        case 0:
        case 4: return 1;
        case 1:
        case 8: return 2;
        case 2:
        case 9: return 3;
        case 3:
        case 10: return 4;
        default: return 0;
    }
}
inline bool IsIntegerSubstanceInput(UInt32 internalType)
{
    return internalType == 4 || internalType == 8 || internalType == 9 || internalType == 10;
}

struct ProceduralOutputDesc
{
    UInt32 uid = 0; // current
    UInt32 declaredUid = 0;
    UInt32 alphaSourceUid = 0; // current
    UInt32 declaredAlphaSourceUid = 0;
    UInt32 linkerUid = 0; // handed to the output shuffle
    SInt32 textureInstanceID = 0;
    SInt32 textureFormat = 4;
    SInt32 usageMode = 0;
    SInt32 outputType = 0;
    SInt32 alphaSource = 0; // 0 none, else the output type whose channel gives the alpha
    // 0x2 uploaded to the device, 0x4 assign to the material's texture properties at the next upload.
    UInt32 descFlags = 0;
    // The stored compression setting: 0 to 3 (1 and 3 uncompressed).
    SInt32 compression = 0;
    bool hasAlphaSource = false;
    bool alphaFromGrayscale = false;
    bool alphaInverted = false;
    bool present = false; // the texture holds generated pixels
    SInt32 mipmaps = 1;
    // 0 nothing on the device, 1 placeholder, 3 baked data uploaded, 4 generated data uploaded.
    SInt32 state = 0;
};

// A generated texture on its way to a ISubstanceTexture; the pixels are under the memory label
// Substance.
struct SubstanceOutputTexture
{
    UInt8* pixels = nullptr;
    size_t size = 0;
    UInt32 width = 0;
    UInt32 height = 0;
    UInt32 pixelFormat = 0;
    UInt32 mipCount = 0;
};

// The image of one image input (internal type 5; the n-th of them takes the n-th record): the
// texture it reads, and while a computation sets it, the texels the main thread copied from the
// texture (under the memory label Substance) with the kit's description of them. A copy takes the
// texture and leaves the texels to the record it came from.
struct SubstanceInputImage
{
    SInt32 textureInstanceID = 0;
    substance::InputImage description = {0, 0, 0, 0, nullptr};
    UInt8* pixels = nullptr; // owned

    SubstanceInputImage() = default;
    SubstanceInputImage(const SubstanceInputImage& other) : textureInstanceID(other.textureInstanceID) {}
    SubstanceInputImage(SubstanceInputImage&& other) noexcept;
    SubstanceInputImage& operator=(const SubstanceInputImage& other);
    SubstanceInputImage& operator=(SubstanceInputImage&& other) noexcept;
    ~SubstanceInputImage() { FreePixels(); }
    void FreePixels();
};

// The shared data of a package asset (SubstanceArchive), reference counted: the asset holds one
// reference and every material data block (and snapshot) that uses it another; the last release
// deletes it (it was made with ORVEX_NEW under the memory label Substance).
struct SubstancePackageData
{
    std::atomic<SInt32> referenceCount{1};
    void AddReference() { referenceCount.fetch_add(1); }
    void Release();
    std::map<std::string, UInt8*> linkedData;
    std::vector<UInt8> assembly;
    // Valid within one link run.
    bool pushed = false;
    std::set<std::string> claimed;

    ~SubstancePackageData();
    bool HasLinkedData(const std::string& prototype) const { return linkedData.count(prototype) != 0; }
    UInt8* GetLinkedData(const std::string& prototype) const;
    bool StoreLinkedData(const std::string& prototype, const void* bytes, size_t size);
};

// Linked bytes and the engine handle made from them, shared by the materials linked together.
struct SubstanceLinkedData
{
    UInt8* linkedData = nullptr;
    substance::Handle* engineHandle = nullptr;
    std::atomic<SInt32> referenceCount{1};
    std::atomic<SInt32> integrationCount{0};
    bool storedInPackage = false;
    SInt32 activeBudgetLevel = 0;
    SInt32 idleBudgetLevel = 4;

    void AddReference() { referenceCount.fetch_add(1); }
    void Release();
};

struct ProceduralMaterialData
{
    SInt32 instanceID = 0;
    UInt32 flags = 0;
    SInt32 loadingBehavior = 1;
    std::string name;
    std::string prototypeName;
    SubstancePackageData* package = nullptr; // one reference
    SubstanceLinkedData* linked = nullptr;   // one reference
    std::vector<SubstanceInput> inputs;
    std::vector<SubstanceInputImage> inputImages;
    std::vector<ProceduralOutputDesc> outputs;
    // Names the material's folder in the output cache.
    Hash128 hash;

    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other);
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other);
    ~ProceduralMaterialData();
    // Holds the package's shared data instead of what it held (a reference each).
    void SetPackage(SubstancePackageData* shared);
};
