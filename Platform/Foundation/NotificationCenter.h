#pragma once
// The process's notification centre: named notifications posted on the main thread to every
// observer registered for the name. An observer is identified by an opaque pointer (the object
// that follows the notifications) so that it can be removed from every name at once.
//
//   NotificationCenter::Default().AddObserver(this, "kOrvexOnOpenURL", [](const Notification& n) { ... });
//   NotificationCenter::Default().Post("kOrvexOnOpenURL", sender, &userInfo);
//   NotificationCenter::Default().RemoveObserver(this);

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What a notification carries: its name, the object that posted it and a dictionary of texts.
struct Notification
{
    std::string name;
    const void* object = nullptr;
    std::map<std::string, std::string> userInfo;
};

class NotificationCenter
{
public:
    typedef std::function<void(const Notification&)> Handler;

    static NotificationCenter& Default();

    // Registers the observer's handler for the name; an observer may register for many names, and
    // for one name more than once.
    void AddObserver(const void* observer, const std::string& name, Handler handler);
    // Removes the observer from every name, or from the one name given.
    void RemoveObserver(const void* observer);
    void RemoveObserver(const void* observer, const std::string& name);

    // Calls, in registration order, every handler registered for the name when the post began.
    void Post(const std::string& name, const void* object = nullptr,
              const std::map<std::string, std::string>* userInfo = nullptr);

    // How many registrations the observer has (for the one name, or in all).
    size_t CountRegistrations(const void* observer) const;
    size_t CountRegistrations(const void* observer, const std::string& name) const;

private:
    struct Registration
    {
        const void* observer;
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Registration> m_Registrations;
};
