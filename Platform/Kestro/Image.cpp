/*
 * Creates and owns an image's classes and answers lookups by namespace and name. Creation enters
 * each class in a process-wide, mutex-guarded set and, if it is named, in the image's own name
 * map, which this code reads and writes without a lock. Lookups across images try the core library
 * before the images given.
 */
#include "Platform/Kestro/Image.h"

#include "Platform/Kestro/Class.h"

#include <mutex>
#include <unordered_set>

namespace Kestro
{
namespace
{
std::string ClassKey(std::string_view namespaceName, std::string_view name)
{
    std::string key(namespaceName);
    // The null character keeps the two parts apart: without it, "GC" + "Cell" and "G" + "CCell"
    // would both give "GCCell".
    key.push_back('\0');
    key.append(name);
    return key;
}

// Every class of every image, for telling a class pointer from any other word.
struct ClassSet
{
    std::mutex mutex;
    std::unordered_set<const Class*> classes;
};

ClassSet& AllClasses()
{
    static ClassSet s_Classes;
    return s_Classes;
}
} // namespace

Image::Image(std::string_view name) : m_Name(name) {}

Image::~Image() = default;

Class* Image::FindClass(std::string_view namespaceName, std::string_view name) const
{
    auto found = m_ClassesByName.find(ClassKey(namespaceName, name));
    return found == m_ClassesByName.end() ? nullptr : found->second;
}

Class* Image::CreateClass(std::string_view namespaceName, std::string_view name, bool named)
{
    m_Classes.push_back(std::make_unique<Class>(this, namespaceName, name));
    Class* klass = m_Classes.back().get();
    {
        ClassSet& all = AllClasses();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.classes.insert(klass);
    }
    if (named)
    {
        // emplace keeps the first class under a repeated name, while the list below receives both.
        m_ClassesByName.emplace(ClassKey(namespaceName, name), klass);
        m_ClassList.push_back(klass);
    }
    return klass;
}

bool Image::LinkClasses()
{
    bool linked = true;
    // Indexing with size() read again each turn also reaches classes appended while linking.
    for (std::size_t i = 0; i < m_Classes.size(); ++i)
        linked = m_Classes[i]->Link() && linked;
    return linked;
}

bool IsScriptClass(const Class* candidate)
{
    ClassSet& all = AllClasses();
    std::lock_guard<std::mutex> lock(all.mutex);
    // Compares the address only; candidate is never dereferenced, so it may be any word.
    return all.classes.count(candidate) != 0;
}

Image* GetCoreLibrary()
{
    return OpenAssembly(kCoreLibraryName);
}

Class* FindCoreClass(std::string_view namespaceName, std::string_view name)
{
    Image* core = GetCoreLibrary();
    return core ? core->FindClass(namespaceName, name) : nullptr;
}

Class* FindClass(std::span<Image* const> images, std::string_view namespaceName, std::string_view name)
{
    if (Class* klass = FindCoreClass(namespaceName, name))
        return klass;
    for (Image* image : images)
    {
        if (image == nullptr)
            continue;
        if (Class* klass = image->FindClass(namespaceName, name))
            return klass;
    }
    return nullptr;
}
} // namespace Kestro
