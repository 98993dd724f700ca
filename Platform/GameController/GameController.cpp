#include "Platform/GameController/GameController.h"

#include <algorithm>

namespace GameControllerDetail
{
// Never destroyed: controllers may be held by statics that go at the end of the process.
std::vector<std::shared_ptr<GameController>>& Connected()
{
    static auto* s_Controllers = new std::vector<std::shared_ptr<GameController>>();
    return *s_Controllers;
}
} // namespace GameControllerDetail

std::vector<std::shared_ptr<GameController>> GameController::Controllers()
{
    return GameControllerDetail::Connected();
}

std::shared_ptr<GameController> GameController::Connect(int profiles)
{
    std::shared_ptr<GameController> controller(new GameController(profiles));
    GameControllerDetail::Connected().push_back(controller);
    return controller;
}

void GameController::Disconnect(const std::shared_ptr<GameController>& controller)
{
    std::vector<std::shared_ptr<GameController>>& connected = GameControllerDetail::Connected();
    connected.erase(std::remove(connected.begin(), connected.end(), controller), connected.end());
}

void GameController::DisconnectAll()
{
    GameControllerDetail::Connected().clear();
}

void GameController::PressPause()
{
    // A copy: the handler may replace itself.
    const PauseHandler handler = m_PauseHandler;
    if (handler)
        handler(*this);
}
