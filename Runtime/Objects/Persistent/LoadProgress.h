#pragma once
// The progress record a caller hands to the persistent manager's list and file reads: each object
// read advances it and calls the caller's per-object callbacks on the reading thread.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"

#include <algorithm>

class Object;

struct LoadProgress
{
    typedef void (*ObjectLoadedCallback)(Object* object, void* userData);
    struct Callback
    {
        ObjectLoadedCallback function;
        void* userData;
    };

    LoadProgress() : callbacks(kMemSerialization) {}

    // Receives current x weight / total after every object (1 when total is 0); may be null.
    float* progress = nullptr;
    // The share of the caller's whole progress that this read stands for.
    float weight = 1.0f;
    float total = 0.0f;
    float current = 0.0f;
    dynamic_array<Callback> callbacks;

    void AdvanceOneObject()
    {
        current = std::min(current + 1.0f, total);
        if (progress != nullptr)
            *progress = total == 0.0f ? 1.0f : current * weight / total;
    }

    void CallCallbacks(Object* object) const
    {
        for (const Callback& callback : callbacks)
            callback.function(object, callback.userData);
    }
};
