#pragma once
// Growable array used by the math code until the labelled dynamic_array is available.

#include <vector>

template<typename T>
using MathDynamicArray = std::vector<T>;
