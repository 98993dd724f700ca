/*
 * Implements the EditorExtension class, with null for the macro's last three arguments.
 */
#include "Runtime/Objects/BaseClasses/EditorExtension.h"

ORVEX_IMPLEMENT_CLASS(EditorExtension, EditorExtension, nullptr, nullptr, nullptr)
