#pragma once
// LoadSceneOperation: loads one scene and activates it. On the loading thread it loads the assets
// the shared-assets file's PreloadData lists, then the whole shared-assets file, then the scene's
// own objects from its data file; assets reach the main thread through the integration queues
// while the load goes on, the scene's game objects, components and managers wait in the
// operation's post-load queue. On the main thread, once everything is integrated (and activation
// is allowed), the scene is activated by its mode: a single load destroys the previous scenes
// except the "DontDestroyOnLoad" survivors, then every waiting object is registered and awakened
// group by group.
//
// Created and queued by RuntimeSceneManager::CreateLoadSceneOperation.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Objects/BaseClasses/PostLoadQueue.h"
#include "Runtime/Objects/Loading/LoadOperation.h"

class Scene;

class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(Scene& scene, const char* dataFileName, int mode, bool mustCompleteNextFrame);

    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    void Perform() override;
    // Drains the integration queues; once the load is over, the activation waits one more step.
    bool IntegrateTimeSliced(int budgetMilliseconds) override;
    void IntegrateMainThread() override;

    // Null once the activation is over.
    Scene* GetScene() const { return m_Scene; }
    int GetMode() const { return m_Mode; }

protected:
    // A scene still loading when its operation goes (dropped at stop) is removed with it.
    ~LoadSceneOperation() override;

private:
    // The activation steps of the single-scene modes and of every activating mode.
    void ActivateSingle(bool sendLevelLoaded);
    void ActivateScene();

    Scene* m_Scene;
    CoreString m_DataFileName;
    PostLoadQueue m_PostLoadQueue;
    SInt32 m_Mode;
    bool m_AllowSceneActivation;
    bool m_ActivationStepTaken;
    bool m_MustCompleteNextFrame;
};
