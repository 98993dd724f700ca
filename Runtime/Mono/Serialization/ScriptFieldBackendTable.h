#pragma once
// Builds a backend's converter table from its per-kind converter templates:
//   template<ScriptFieldKind K> struct WriteConverters
//   {
//       static void Value(const ScriptFieldCommand&, ScriptFieldContext&);
//       static void Elements(const ScriptFieldCommand&, ScriptFieldContext&);
//   };
//   extern const ScriptFieldBackend kFooBackend =
//       MakeScriptFieldBackend<WriteConverters>(&WriteArray, &WriteNested, &WriteNestedArray, &WriteCallback);

#include "Runtime/Mono/Serialization/ScriptFieldBuild.h"

#include <utility>

namespace script_field_backend_detail
{
template<template<ScriptFieldKind> class Converters, size_t... I>
constexpr ScriptFieldBackend MakeTable(ScriptFieldConverter array, ScriptFieldConverter nestedClass,
                                       ScriptFieldConverter nestedArray, ScriptFieldConverter callback,
                                       std::index_sequence<I...>)
{
    return ScriptFieldBackend{{&Converters<ScriptFieldKind(I)>::Value...},
                              {&Converters<ScriptFieldKind(I)>::Elements...},
                              array,
                              nestedClass,
                              nestedArray,
                              callback};
}
} // namespace script_field_backend_detail

template<template<ScriptFieldKind> class Converters>
constexpr ScriptFieldBackend MakeScriptFieldBackend(ScriptFieldConverter array, ScriptFieldConverter nestedClass,
                                                    ScriptFieldConverter nestedArray, ScriptFieldConverter callback)
{
    return script_field_backend_detail::MakeTable<Converters>(array, nestedClass, nestedArray, callback,
                                                              std::make_index_sequence<kScriptFieldKindCount>());
}

// Runs a nested command's sub-commands on the nested object (when there is one) and moves the
// holder's cursor past them.
inline void RunNestedCommands(const ScriptFieldCommand& command, ScriptFieldContext& holder, ScriptFieldContext& nested)
{
    const ScriptFieldCommand* end = NestedCommandsEnd(command, holder);
    if (nested.instance != nullptr)
        RunScriptFieldCommandRange(holder.cursor, end, nested);
    holder.cursor = end;
}
