/*
 * Turns an asset name into a file under one process-wide catalog folder and reads that file whole
 * into memory. The name's text is checked first, then folder and file are both resolved through
 * links and compared, and only a regular file is opened. The folder has to be set before assets
 * are looked up.
 */
#include "Platform/UIKit/DataAsset.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace DataAssetDetail
{
std::string s_CatalogFolder;

// Components split at '/': none may be empty, "." or "..".
bool IsSafeName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound is <= so that a trailing '/' yields one last empty component: for "a/" the second
    // pass starts at 2, the size, and refuses the name.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string RealPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result(resolved);
    std::free(resolved);
    return result;
}
} // namespace DataAssetDetail

void DataAsset::SetCatalogFolder(const std::string& folder)
{
    DataAssetDetail::s_CatalogFolder = folder;
}

const std::string& DataAsset::GetCatalogFolder()
{
    return DataAssetDetail::s_CatalogFolder;
}

std::string DataAsset::ResolveName(const std::string& name)
{
    using namespace DataAssetDetail;
    if (s_CatalogFolder.empty() || !IsSafeName(name))
        return std::string();
    const std::string root = RealPath(s_CatalogFolder);
    if (root.empty())
        return std::string();
    // Links inside the catalog may not lead out of it.
    const std::string file = RealPath(root + "/" + name);
    // With the root "/data/cat", the file "/data/cat2/x" shares the prefix but has '2' where '/'
    // must stand. The size test keeps that index in range and also refuses the empty result of a
    // failed RealPath.
    if (file.size() <= root.size() || file.compare(0, root.size(), root) != 0 || file[root.size()] != '/')
        return std::string();
    struct stat status = {};
    if (stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::string();
    return file;
}

std::unique_ptr<DataAsset> DataAsset::Create(const std::string& name)
{
    const std::string path = ResolveName(name);
    if (path.empty())
        return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    std::unique_ptr<DataAsset> asset(new DataAsset());
    asset->m_Name = name;
    unsigned char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        asset->m_Data.insert(asset->m_Data.end(), buffer, buffer + count);
    // fread returns 0 at the end of the file and on an error alike; only this flag, read before
    // fclose, tells them apart.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return nullptr;
    return asset;
}
