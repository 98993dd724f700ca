#pragma once
// Following the view controllers: the shell's view controllers broadcast their appear, disappear,
// layout and rotation events as notifications, and any object can listen to the ones it handles.
//
//   ViewControllerListener listener;
//   listener.viewWillAppear = [](const Notification&) { ... };
//   AddViewControllerListener(listener);     // registered for "kOrvexViewWillAppear" only
//   RemoveViewControllerListener(listener);

#include "Platform/Foundation/NotificationCenter.h"

#include <functional>

// One handler per event; a listener answers the events whose handler is set.
struct ViewControllerListener
{
    typedef std::function<void(const Notification&)> Handler;
    Handler viewDidLayoutSubviews;          // "kOrvexViewDidLayoutSubviews"
    Handler viewDidDisappear;               // "kOrvexViewDidDisappear"
    Handler viewWillDisappear;              // "kOrvexViewWillDisappear"
    Handler viewDidAppear;                  // "kOrvexViewDidAppear"
    Handler viewWillAppear;                 // "kOrvexViewWillAppear"
    Handler interfaceWillChangeOrientation; // "kOrvexInterfaceWillChangeOrientation"
    Handler interfaceDidChangeOrientation;  // "kOrvexInterfaceDidChangeOrientation"
};

// Registers the listener with the default notification centre for each event it answers (from any
// sender). The listener must stay alive until it is removed.
void AddViewControllerListener(const ViewControllerListener& listener);
// Removes the listener from all seven notification names.
void RemoveViewControllerListener(const ViewControllerListener& listener);
