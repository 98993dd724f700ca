#pragma once
// The network manager, the master-server interface and the network view belong to the networking library, which the
// object model's test program does not link. The program registers these stand-ins under the classes' IDs and names.
// Include it in one source of the program only (it defines the classes' registration functions).

#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"

namespace ObjectsTestStandIns
{
class NetworkManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    explicit NetworkManager(MemoryLabel label) : GlobalGameManager(label) {}
};

class MasterServerInterface : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
    explicit MasterServerInterface(MemoryLabel label) : GlobalGameManager(label) {}
};

class NetworkView : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
    explicit NetworkView(MemoryLabel label) : Behaviour(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(NetworkManager, ObjectsTestStandIns::NetworkManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(MasterServerInterface, ObjectsTestStandIns::MasterServerInterface, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(NetworkView, ObjectsTestStandIns::NetworkView, nullptr, nullptr, nullptr)
