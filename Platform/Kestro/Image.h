#pragma once
// An image (assembly): a named set of script classes. Images are made by the class registrations
// compiled into the program (ClassBuilder.h); opening an assembly by its file name finds the image
// of that name. The core library "Kestro.CoreLib.dll" holds the System classes.

#include "Platform/Kestro/KestroTypes.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Kestro
{
class Image
{
public:
    explicit Image(std::string_view name);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // The file name, for example "OrvexEngine.dll".
    const std::string& GetName() const { return m_Name; }
    // The class of that namespace and name in this image; null when absent.
    Class* FindClass(std::string_view namespaceName, std::string_view name) const;
    // The named classes of this image in registration order.
    const std::vector<Class*>& GetClasses() const { return m_ClassList; }

    // Runtime start-up and class creation only. The image owns the class; a named class can be
    // found by name, an unnamed one (array classes, generic instances) cannot.
    Class* CreateClass(std::string_view namespaceName, std::string_view name, bool named);
    // Links every class of the image; false when one cannot be used.
    bool LinkClasses();

private:
    std::string m_Name;
    std::vector<std::unique_ptr<Class>> m_Classes;
    std::vector<Class*> m_ClassList;
    std::unordered_map<std::string, Class*> m_ClassesByName;
};

// The image of that file name among the registered images; null when none is registered.
Image* OpenAssembly(std::string_view fileName);
Image* GetCoreLibrary();
// Every registered image, in registration order.
const std::vector<Image*>& GetImages();
// Looks a class up in the core library first, then in each image in order; the first match wins.
// Null images are skipped.
Class* FindClass(std::span<Image* const> images, std::string_view namespaceName, std::string_view name);
// True when the pointer is a class of an image (named or made on demand).
bool IsScriptClass(const Class* candidate);
// A class of the core library; null when absent.
Class* FindCoreClass(std::string_view namespaceName, std::string_view name);
} // namespace Kestro
