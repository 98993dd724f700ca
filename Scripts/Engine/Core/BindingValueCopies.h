#pragma once
// Script values reach the bindings as pointers to records laid out as the engine's types (into
// script locals or boxed values); the bindings copy them in and out rather than reading in place.

#include <cstring>

template<typename T>
T CopyIn(const T* value)
{
    T copy;
    std::memcpy(&copy, value, sizeof(T));
    return copy;
}

template<typename T>
void CopyOut(const T& value, T* destination)
{
    std::memcpy(destination, &value, sizeof(T));
}
