#pragma once
// The script runtime's handles beyond those the object model holds (ScriptingTypes.h). Every
// handle points to something the runtime owns: classes, methods, fields, types and images live
// until the process ends; objects, strings, arrays and exceptions until the collector frees them.

#include "Runtime/Objects/Scripting/ScriptingTypes.h"

namespace Kestro
{
class Method;
class Field;
struct Type;
class Image;
struct String;
struct Array;
struct Exception;
class LivenessPass;
} // namespace Kestro

typedef Kestro::Method* ScriptingMethodPtr;
typedef Kestro::Field* ScriptingFieldPtr;
// The runtime type of a class, field, parameter or return value.
typedef const Kestro::Type* ScriptingTypePtr;
// One loaded assembly.
typedef Kestro::Image* ScriptingImagePtr;
typedef Kestro::String* ScriptingStringPtr;
typedef Kestro::Array* ScriptingArrayPtr;
typedef Kestro::Exception* ScriptingExceptionPtr;
// The state of one reachability pass over the script heap.
typedef Kestro::LivenessPass* ScriptingLivenessState;
