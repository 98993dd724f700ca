/*
 * Keeps the address of the installed call table, not a copy, so that table must stay alive for as
 * long as it is installed.
 */
#include "Scripts/Map/ImmediateGui.h"

namespace OrvexSlippyMap
{
namespace
{
const ImmediateGui s_NoGui{};
const ImmediateGui* s_Gui = &s_NoGui;
} // namespace

const ImmediateGui& GetImmediateGui()
{
    return *s_Gui;
}

void SetImmediateGui(const ImmediateGui* gui)
{
    s_Gui = gui != nullptr ? gui : &s_NoGui;
}

bool HasImmediateGui()
{
    return s_Gui != &s_NoGui;
}
} // namespace OrvexSlippyMap
