/*
 * Connects a listener's handlers to notification names through one table that both adding and
 * removing walk, so the two cannot drift apart. The listener's address identifies its
 * registrations, so removal needs the same object, not a copy.
 */
#include "Classes/UI/ViewControllerListeners.h"

namespace ViewControllerListenersDetail
{
struct Pair
{
    const char* name;
    // A pointer to member lets one loop reach a different handler field of the listener for each
    // name.
    ViewControllerListener::Handler ViewControllerListener::*handler;
};

const Pair kPairs[] = {
    {"kOrvexViewDidLayoutSubviews", &ViewControllerListener::viewDidLayoutSubviews},
    {"kOrvexViewDidDisappear", &ViewControllerListener::viewDidDisappear},
    {"kOrvexViewWillDisappear", &ViewControllerListener::viewWillDisappear},
    {"kOrvexViewDidAppear", &ViewControllerListener::viewDidAppear},
    {"kOrvexViewWillAppear", &ViewControllerListener::viewWillAppear},
    {"kOrvexInterfaceWillChangeOrientation", &ViewControllerListener::interfaceWillChangeOrientation},
    {"kOrvexInterfaceDidChangeOrientation", &ViewControllerListener::interfaceDidChangeOrientation},
};
} // namespace ViewControllerListenersDetail

void AddViewControllerListener(const ViewControllerListener& listener)
{
    for (const auto& pair : ViewControllerListenersDetail::kPairs)
    {
        const ViewControllerListener::Handler& handler = listener.*pair.handler;
        // An empty handler is skipped. One set after this call stays unregistered until the
        // listener is added again.
        if (handler)
            NotificationCenter::Default().AddObserver(&listener, pair.name, handler);
    }
}

void RemoveViewControllerListener(const ViewControllerListener& listener)
{
    for (const auto& pair : ViewControllerListenersDetail::kPairs)
        NotificationCenter::Default().RemoveObserver(&listener, pair.name);
}
