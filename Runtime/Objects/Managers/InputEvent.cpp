/*
 * Gives InputEvent its value behaviour: plain fields are copied directly, while the command name
 * is a heap string owned by one event alone. Each name is made by CopyCommandName with new[],
 * which is why assignment, SetCommandName and the destructor release it with delete[].
 */
#include "Runtime/Objects/Managers/InputEvent.h"

#include <cstring>

namespace InputEventDetail
{
// The caller owns the result. Null stays null, so an event without a name remains distinct from
// one with an empty name.
char* CopyCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}
} // namespace InputEventDetail

InputEvent::InputEvent(int display)
    : type(kIgnore), button(0), modifiers(0), pressure(0.0F), clickCount(0), character(0), keyCode(0),
      displayIndex(display), commandName(nullptr)
{
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), displayIndex(other.displayIndex),
      commandName(InputEventDetail::CopyCommandName(other.commandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    // The copy is made before the old text goes: the source may name the target's own text.
    char* name = InputEventDetail::CopyCommandName(other.commandName);
    delete[] commandName;
    commandName = name;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    return *this;
}

InputEvent::~InputEvent()
{
    delete[] commandName;
}

void InputEvent::SetCommandName(const char* name)
{
    // Copied before the old text is freed, so an event may be given its own GetCommandName(), and
    // a failed allocation leaves the old name intact.
    char* copy = InputEventDetail::CopyCommandName(name);
    delete[] commandName;
    commandName = copy;
}
