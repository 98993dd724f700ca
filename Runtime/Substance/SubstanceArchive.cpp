/*
 * Turns the stored bytes of a package asset into the assembly that materials link from. PostLoad
 * and SetPackageBytes both end in UpdateAssembly, which parses the bytes as a check and then
 * copies them into the shared, reference-counted SubstancePackageData.
 */
#include "Runtime/Substance/SubstanceArchive.h"

#include "Platform/Substance/ProceduralGraph.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"

ORVEX_IMPLEMENT_SERIALIZE(SubstanceArchive)

void SubstanceArchive::RegisterClass()
{
    // A repeated call stops here, so the record is added once.
    if (FindClassTypeRecord(kClassID) != nullptr)
        return;
    RegisterClassType(kClassID, Super::kClassID, GetClassStringStatic(), int(sizeof(SubstanceArchive)), &Produce,
                      false);
    GetClassRegistry().BuildDerivationMatrix();
}

Object* SubstanceArchive::Produce(MemoryLabel label, ObjectCreationMode)
{
    return ORVEX_NEW(SubstanceArchive, label)(label);
}

SubstanceArchive::SubstanceArchive(MemoryLabel label)
    : NamedObject(label), m_Package(ORVEX_NEW(SubstancePackageData, kMemSubstance)())
{
}

SubstanceArchive::~SubstanceArchive()
{
    // Gives up the asset's own reference instead of deleting, since materials may still hold
    // theirs.
    m_Package->Release();
}

void SubstanceArchive::PostLoad(int mode)
{
    NamedObject::PostLoad(mode);
    UpdateAssembly();
}

void SubstanceArchive::SetPackageBytes(std::vector<UInt8> bytes)
{
    m_PackageData = std::move(bytes);
    UpdateAssembly();
}

void SubstanceArchive::UpdateAssembly()
{
    procedural::Graph graph;
    std::string error;
    // The parsed graph is discarded; only success matters. Empty bytes skip the check and give an
    // empty assembly without an error.
    if (!m_PackageData.empty() && !procedural::ReadGraph(m_PackageData.data(), m_PackageData.size(), graph, error))
    {
        ErrorStringObject(FormatString("The procedural package %s is damaged: %s", GetName(), error.c_str()), this);
        // Drops any earlier assembly too, so refused bytes don't leave the previous package in
        // use.
        m_Package->assembly.clear();
        return;
    }
    m_Package->assembly = m_PackageData;
}

void RegisterProceduralAssetClasses()
{
    SubstanceArchive::RegisterClass();
    ProceduralMaterial::RegisterClass();
    ProceduralTexture::RegisterClass();
}
