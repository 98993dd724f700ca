#pragma once
// The data assets of the application's asset catalog: named blobs of bytes the build put beside the
// application. On this machine the catalog is a folder; an asset's name is its path below that
// folder ("levels/one"). A name resolves inside the folder only: names with "." or ".." components,
// empty components or a leading "/", and names whose file lies outside the folder once links are
// followed, name no asset.
//
//   std::unique_ptr<DataAsset> asset = DataAsset::Create("levels/one");
//   if (asset != nullptr) use(asset->GetData(), asset->GetLength());

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class DataAsset
{
public:
    // The asset of that name with its whole data read, or null when there is none (no catalog
    // folder, an unsafe name, no such regular file, or a file that cannot be read).
    static std::unique_ptr<DataAsset> Create(const std::string& name);

    const std::string& GetName() const { return m_Name; }
    const unsigned char* GetData() const { return m_Data.data(); }
    size_t GetLength() const { return m_Data.size(); }

    // The catalog's folder (empty: no catalog, every lookup fails).
    static void SetCatalogFolder(const std::string& folder);
    static const std::string& GetCatalogFolder();
    // The file an asset name resolves to inside the folder, or empty (see above).
    static std::string ResolveName(const std::string& name);

private:
    DataAsset() = default;

    std::string m_Name;
    std::vector<unsigned char> m_Data;
};
