/*
 * Keeps one list of registrations in the order they were added and calls matching handlers
 * synchronously from Post. Adding and removing edit that list, and Post works on a copy of the
 * matching entries so that handlers may edit it meanwhile. Nothing here locks, so calls must not
 * overlap across threads.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::Default()
{
    static NotificationCenter* s_Default = new NotificationCenter();
    return *s_Default;
}

void NotificationCenter::AddObserver(const void* observer, const std::string& name, Handler handler)
{
    // Each registration gets its own Handler object, whose address tells apart two registrations
    // of the same observer and name.
    m_Registrations.push_back({observer, name, std::make_shared<Handler>(std::move(handler))});
}

void NotificationCenter::RemoveObserver(const void* observer)
{
    std::erase_if(m_Registrations, [&](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::RemoveObserver(const void* observer, const std::string& name)
{
    std::erase_if(m_Registrations, [&](const Registration& r) { return r.observer == observer && r.name == name; });
}

void NotificationCenter::Post(const std::string& name, const void* object,
                              const std::map<std::string, std::string>* userInfo)
{
    Notification notification;
    notification.name = name;
    notification.object = object;
    if (userInfo != nullptr)
        notification.userInfo = *userInfo;

    // A handler may add or remove observers: call the ones registered now, unless removed meanwhile.
    std::vector<Registration> targets;
    for (const Registration& r : m_Registrations)
    {
        if (r.name == name)
            targets.push_back(r);
    }
    for (const Registration& target : targets)
    {
        // The copied shared_ptr keeps a handler alive while it runs, even if it removes itself. If
        // the first handler removes the second, the second is skipped; one added during the post
        // waits for the next post.
        const bool stillRegistered = std::any_of(m_Registrations.begin(), m_Registrations.end(),
                                                 [&](const Registration& r) { return r.handler == target.handler; });
        if (stillRegistered)
            (*target.handler)(notification);
    }
}

size_t NotificationCenter::CountRegistrations(const void* observer) const
{
    return size_t(std::count_if(m_Registrations.begin(), m_Registrations.end(),
                                [&](const Registration& r) { return r.observer == observer; }));
}

size_t NotificationCenter::CountRegistrations(const void* observer, const std::string& name) const
{
    return size_t(std::count_if(m_Registrations.begin(), m_Registrations.end(),
                                [&](const Registration& r) { return r.observer == observer && r.name == name; }));
}
