#pragma once
// Player scene services that do nothing: the base of test stand-ins that watch one request (most
// often the message broadcast that stands for the scripts) and need the others to be there.
//   class RecordingSceneServices : public EmptyPlayerSceneServices
//   {
//       void BroadcastMessageToAllGameObjects(const MessageDescriptor& message, int argument) override;
//   };

#include "Runtime/Objects/Loading/IPlayerSceneServices.h"

class EmptyPlayerSceneServices : public IPlayerSceneServices
{
public:
    void DestroyObjectChecked(Object*) override {}
    void DestroyObjectsBatched(const SInt32*, size_t) override {}
    void UnloadSceneObjects() override {}
    void SceneLoadHousekeeping() override {}
    void BroadcastMessageToAllGameObjects(const MessageDescriptor&, int) override {}
    void DidLoadScene() override {}
};
