/*
 * Create queues the new operation with the preload manager at once; progress reaches 1 only after
 * the main-thread collection has returned.
 */
#include "Runtime/Objects/Loading/UnloadUnusedAssetsOperation.h"

#include "Runtime/Objects/Loading/GenericSlowGarbageCollector.h"
#include "Runtime/Objects/Loading/PreloadManager.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::Create(int mode)
{
    UnloadUnusedAssetsOperation* operation = ORVEX_NEW(UnloadUnusedAssetsOperation, kMemNewDelete)(mode);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager()->UnloadUnusedFiles();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    // Any mode but 0, a negative one too, becomes true here.
    UnloadUnusedAssets(m_Mode != 0);
    SetProgress(1.0f);
}
