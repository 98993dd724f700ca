/*
 * Gathers class registrations made during static initialisation into a linked list and later turns
 * them into Class objects grouped by Image. Each ClassRegistration constructor appends itself;
 * CreateRegisteredClasses walks the list twice, first creating classes and filling their slots,
 * then running the registration bodies and setting parents, and finally links each image. Errors
 * are logged and remembered in one flag, which makes the final result false without stopping the
 * remaining work.
 */
#include "Platform/Kestro/ClassBuilder.h"

#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Image.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <memory>

namespace Kestro
{
namespace
{
// Constant-initialised, so registrations made by static initialisers of any file find them.
ClassRegistration* s_FirstRegistration = nullptr;
ClassRegistration* s_LastRegistration = nullptr;
// Set by duplicate registrations and by ReportUnregisteredType and not cleared here, so a single
// error makes CreateRegisteredClasses return false.
bool s_RegistrationFailed = false;

// Owns the images. The unique_ptr elements keep each Image at a fixed address while the vector
// grows, which the raw pointers in ImageList rely on.
std::vector<std::unique_ptr<Image>>& ImageStorage()
{
    static std::vector<std::unique_ptr<Image>> s_Images;
    return s_Images;
}

std::vector<Image*>& ImageList()
{
    static std::vector<Image*> s_List;
    return s_List;
}

Image* GetOrCreateImage(const char* name)
{
    if (Image* image = OpenAssembly(name))
        return image;
    ImageStorage().push_back(std::make_unique<Image>(name));
    ImageList().push_back(ImageStorage().back().get());
    return ImageList().back();
}

// The base class of a registration that names none.
Class* DefaultParent(const Class& klass)
{
    if (klass.IsInterface() || &klass == ClassOf<Object*>())
        return nullptr;
    // Tested before IsValueType because an enum is a value type too; the other order would give it
    // ValueType as parent.
    if (klass.IsEnum())
        return ClassOf<Enum*>();
    if (klass.IsValueType())
        return ClassOf<ValueType*>();
    return ClassOf<Object*>();
}
} // namespace

ClassRegistration::ClassRegistration(const Definition& definition_, const char* imageName_, const char* namespaceName_,
                                     const char* name_)
    : definition(definition_), imageName(imageName_), namespaceName(namespaceName_), name(name_)
{
    if (s_LastRegistration != nullptr)
        s_LastRegistration->next = this;
    else
        s_FirstRegistration = this;
    s_LastRegistration = this;
}

void ReportUnregisteredType(const Class& klass, const char* memberName)
{
    ErrorString(FormatString("Script class %s: the C++ type of %s has no registered script class.",
                             klass.GetFullName().c_str(), memberName));
    s_RegistrationFailed = true;
}

Image* OpenAssembly(std::string_view fileName)
{
    for (Image* image : ImageList())
    {
        if (image->GetName() == fileName)
            return image;
    }
    return nullptr;
}

const std::vector<Image*>& GetImages()
{
    return ImageList();
}

bool CreateRegisteredClasses()
{
    // First every class exists, so that the bodies may name any of them.
    for (ClassRegistration* registration = s_FirstRegistration; registration; registration = registration->next)
    {
        Image* image = GetOrCreateImage(registration->imageName);
        if (image->FindClass(registration->namespaceName, registration->name) != nullptr ||
            *registration->definition.slot != nullptr)
        {
            ErrorString(FormatString("Script class %s.%s of %s is registered twice.", registration->namespaceName,
                                     registration->name, registration->imageName));
            s_RegistrationFailed = true;
            continue;
        }
        Class* klass = image->CreateClass(registration->namespaceName, registration->name, true);
        klass->SetLayout(registration->definition.layout);
        *registration->definition.slot = klass;
    }
    // Bodies run in registration order, so one may name a class whose own body and parent are
    // still to come; linking is held back until the loop ends.
    Class::SetDeferLinking(true);
    for (ClassRegistration* registration = s_FirstRegistration; registration; registration = registration->next)
    {
        Class* klass = *registration->definition.slot;
        if (klass == nullptr || klass->GetImage()->GetName() != registration->imageName ||
            klass->GetName() != registration->name)
            continue; // a duplicate, reported above
        registration->definition.body(*klass);
        // The base slot is read only after the first pass, so a base class may be registered later
        // than its derived classes.
        Class** baseSlot = registration->definition.baseSlot;
        klass->SetParent(baseSlot != nullptr ? *baseSlot : DefaultParent(*klass));
    }
    Class::SetDeferLinking(false);
    bool linked = true;
    // LinkClasses stands left of && so that it still runs for the images after one that failed.
    for (Image* image : ImageList())
        linked = image->LinkClasses() && linked;
    return linked && !s_RegistrationFailed;
}
} // namespace Kestro
