#pragma once
// The map framework's script assembly: every class of Scripts/Map registers in it, in the namespace
// OrvexSlippyMap.

namespace OrvexSlippyMap
{
constexpr const char kMapImage[] = "OrvexSlippyMap.dll";
constexpr const char kMapNamespace[] = "OrvexSlippyMap";
} // namespace OrvexSlippyMap
