#pragma once
// The component UI's script assembly and namespaces.

namespace OrvexEngine
{
namespace EventSystems
{
constexpr const char kUIImage[] = "OrvexEngine.UI.dll";
constexpr const char kEventSystemsNamespace[] = "OrvexEngine.EventSystems";
} // namespace EventSystems
namespace UI
{
constexpr const char kUINamespace[] = "OrvexEngine.UI";
} // namespace UI
} // namespace OrvexEngine
