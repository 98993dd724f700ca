#pragma once
// The entries through which a script component moves its script instance's serialized fields
// through a transfer, after its own fields: one per backend. Each runs the class's cached command
// list for the backend (built and published on first use) or, without a cache (and always for
// the byte-swapped read), a list built for the call.
//   TransferScriptFieldsBinaryWrite(transfer, instance, scriptClass, scriptCache);

#include "Runtime/Mono/ScriptingHandles.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class SwappedBinaryReadTransfer;
class ObjectRefRemapTransfer;
class TypeTreeBuilder;
class ConvertingReadTransfer;
struct MonoScriptCache;

void TransferScriptFieldsBinaryWrite(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance,
                                     ScriptingClassPtr scriptClass, MonoScriptCache* scriptCache);
void TransferScriptFieldsBinaryRead(BinaryReadTransfer& transfer, ScriptingObjectPtr instance,
                                    ScriptingClassPtr scriptClass, MonoScriptCache* scriptCache);
void TransferScriptFieldsSwappedBinaryRead(SwappedBinaryReadTransfer& transfer, ScriptingObjectPtr instance,
                                           ScriptingClassPtr scriptClass, MonoScriptCache* scriptCache);
void TransferScriptFieldsConvertingRead(ConvertingReadTransfer& transfer, ScriptingObjectPtr instance,
                                        ScriptingClassPtr scriptClass, MonoScriptCache* scriptCache);
void TransferScriptFieldsTypeTree(TypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                                  MonoScriptCache* scriptCache);
void TransferScriptFieldsRemapRefs(ObjectRefRemapTransfer& transfer, ScriptingObjectPtr instance,
                                   ScriptingClassPtr scriptClass, MonoScriptCache* scriptCache);
