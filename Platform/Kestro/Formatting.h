#pragma once
// Objects as text, and composite formatting ("Lat {0:F6}, lon {1:F6}").
//
// ToString is the runtime's virtual text operation (System.Object::ToString): a script class
// overrides it by registering its own "ToString" method returning a string,
//   c.Method<&Marker::ToString>("ToString", Kestro::kMethodPublic | Kestro::kMethodVirtual);
// and every other object gets the built-in text: a string is itself; a boxed number its decimal
// form (floats in their shortest round-trip form, "NaN", "Infinity"); a boolean "True" or "False";
// an enum value its name (the number when it has none); an exception its class's full name, ": "
// and its message (without ": " for an empty message), then " ---> " and its inner exception's
// text; any other object its class's full name.

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/String.h"

#include <string>

namespace Kestro
{
// The object's text; raises what an overriding ToString raises. Null gives the empty string.
String* ToString(Object* object);
std::string ToStringUTF8(Object* object);
// The built-in text (overrides not consulted), as UTF-8.
std::string DefaultToStringUTF8(Object* object);

// Replaces each format item "{index[,alignment][:format]}" with the text of that argument, padded
// to the alignment (right-aligned when positive, left when negative); "{{" and "}}" stand for
// braces; a null argument gives the empty text. Numbers take the formats "D"/"d" (integers, with a
// minimum digit count), "F"/"f" (fixed point, 2 decimals by default), "N"/"n" (the same with
// thousands separators) and "X"/"x" (hexadecimal integers, with a minimum digit count). Raises
// FormatException for a malformed item, an unsupported format or an index beyond the arguments,
// and ArgumentNullException for a null format.
String* Format(String* format, ArrayRef<Object*> arguments);
} // namespace Kestro
