/*
 * Gives each transfer type its own typed entry and forwards all of them to one shared routine,
 * told apart by a backend constant. The constant and the transfer type must match, because
 * converters fetch the transfer back from the context by naming its type, as the remapper does
 * with ObjectRefRemapTransfer.
 */
#include "Runtime/Mono/Serialization/TransferScriptFields.h"

#include "Runtime/Mono/Serialization/ScriptFieldBuild.h"

void TransferScriptFieldsBinaryWrite(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance,
                                     ScriptingClassPtr scriptClass, MonoScriptCache* scriptCache)
{
    TransferScriptFields(kScriptFieldsBinaryWrite, &transfer, instance, scriptClass, scriptCache);
}

void TransferScriptFieldsBinaryRead(BinaryReadTransfer& transfer, ScriptingObjectPtr instance,
                                    ScriptingClassPtr scriptClass, MonoScriptCache* scriptCache)
{
    TransferScriptFields(kScriptFieldsBinaryRead, &transfer, instance, scriptClass, scriptCache);
}

void TransferScriptFieldsSwappedBinaryRead(SwappedBinaryReadTransfer& transfer, ScriptingObjectPtr instance,
                                           ScriptingClassPtr scriptClass, MonoScriptCache* scriptCache)
{
    TransferScriptFields(kScriptFieldsSwappedBinaryRead, &transfer, instance, scriptClass, scriptCache);
}

void TransferScriptFieldsConvertingRead(ConvertingReadTransfer& transfer, ScriptingObjectPtr instance,
                                        ScriptingClassPtr scriptClass, MonoScriptCache* scriptCache)
{
    TransferScriptFields(kScriptFieldsConvertingRead, &transfer, instance, scriptClass, scriptCache);
}

// Describing can change a live instance: a null nested field receives a constructed object on the
// way.
void TransferScriptFieldsTypeTree(TypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                                  MonoScriptCache* scriptCache)
{
    TransferScriptFields(kScriptFieldsTypeTree, &transfer, instance, scriptClass, scriptCache);
}

// Not a read-only walk, even without write-back: references are stored again as resolved wrappers
// and null styles are created.
void TransferScriptFieldsRemapRefs(ObjectRefRemapTransfer& transfer, ScriptingObjectPtr instance,
                                   ScriptingClassPtr scriptClass, MonoScriptCache* scriptCache)
{
    TransferScriptFields(kScriptFieldsRemapReferences, &transfer, instance, scriptClass, scriptCache);
}
