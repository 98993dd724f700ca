#pragma once
// UnloadUnusedAssetsOperation: closes the serialized files nothing needs any more on the loading
// thread, then collects the unused assets on the main thread (UnloadUnusedAssets). The loading
// thread waits until the collection is over, so nothing is loaded while assets are collected.
//   UnloadUnusedAssetsOperation* operation = UnloadUnusedAssetsOperation::Create(1);
//   ...
//   operation->Release();

#include "Runtime/Objects/Loading/PreloadManagerOperation.h"

class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    // Constructs and queues the operation; the caller holds the returned reference. A mode other
    // than 0 counts references held by script objects.
    static UnloadUnusedAssetsOperation* Create(int mode);
    explicit UnloadUnusedAssetsOperation(int mode) : m_Mode(mode) {}

    void Perform() override;
    void IntegrateMainThread() override;
    bool CanLoadingThreadContinue() override { return false; }

private:
    SInt32 m_Mode;
};
