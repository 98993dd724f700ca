#pragma once
// SubstanceArchive (class 184): a procedural package asset. It stores the package's bytes (the
// kit's graph format, Platform/Substance/ProceduralGraph.h) and the path of the source the data
// builder wrote them from, and owns the package's shared data, which the procedural materials that
// reference it take references to: the assembly their links push and the linked bytes they keep
// by prototype name. The shared data outlives the asset while a material's data or a snapshot on
// the worker still holds it.
//
// Like the other procedural asset classes it is not in the engine class list: programs that load
// procedural assets register it (RegisterProceduralAssetClasses). Main thread only.

#include "Runtime/Objects/BaseClasses/NamedObject.h"
#include "Runtime/Substance/ProceduralMaterialData.h"

#include <string>
#include <vector>

class SubstanceArchive final : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(SubstanceArchive, NamedObject, 184)
    ORVEX_DECLARE_SERIALIZE

public:
    explicit SubstanceArchive(MemoryLabel label);
    ~SubstanceArchive() override;

    // Registers the class record (base NamedObject) so that objects of it can be produced and read.
    static void RegisterClass();
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode);

    // The bytes become the package's assembly; bytes that do not read as a package are refused
    // with an error naming the asset, and leave it without an assembly (its materials then fail
    // to link).
    void PostLoad(int mode) override;

    // The stored package and the source it was written from.
    const std::vector<UInt8>& GetPackageBytes() const { return m_PackageData; }
    void SetPackageBytes(std::vector<UInt8> bytes);
    const std::string& GetSourcePath() const { return m_SourcePath; }
    void SetSourcePath(const std::string& path) { m_SourcePath = path; }

    // The shared data; the asset keeps one reference, a holder takes its own.
    SubstancePackageData* GetPackageData() const { return m_Package; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void UpdateAssembly();

    std::string m_SourcePath;
    std::vector<UInt8> m_PackageData;
    SubstancePackageData* m_Package;
};

// Registers the package, material and texture classes of procedural materials (once).
void RegisterProceduralAssetClasses();

template<typename TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourcePath, "m_SourcePath");
    transfer.Align();
    transfer.Transfer(m_PackageData, "m_PackageData");
    transfer.Align();
}
