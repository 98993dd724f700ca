/*
 * Gives a player one graph at a time: playing releases the old graph, then sets up, binds and
 * starts a new one. Released graphs are left to the manager to free, so the player only drops its
 * pointer. At its stage the class walks each bound root and processes the nodes reached.
 */
#include "Runtime/Animation/DirectorPlayer.h"

namespace DirectorPlayerDetail
{
void ProcessNode(void* userData, Playable& node, Playable*, float)
{
    const DirectorGraph& graph = *static_cast<const DirectorGraph*>(userData);
    node.ProcessFrame(graph.GetFrameData(), graph.GetUserData());
}
} // namespace DirectorPlayerDetail

ORVEX_IMPLEMENT_ABSTRACT_CLASS(DirectorPlayer, DirectorPlayer, nullptr, nullptr, nullptr)

DirectorPlayer::DirectorPlayer(MemoryLabel label) : Behaviour(label), m_Graph(nullptr) {}

DirectorPlayer::~DirectorPlayer()
{
    Stop();
}

void DirectorPlayer::GetStageCallbacks(dynamic_array<StageCallback>& callbacks)
{
    callbacks.push_back(StageCallback(&DirectorPlayer::ProcessStage, 2));
}

void DirectorPlayer::SetTime(double time)
{
    if (m_Graph != nullptr)
        m_Graph->SetTime(time);
}

double DirectorPlayer::GetTime() const
{
    return m_Graph != nullptr ? m_Graph->GetTime() : 0.0;
}

void DirectorPlayer::Play(Playable* root, ScriptingObjectPtr userData)
{
    Stop();
    m_Graph = ORVEX_NEW(DirectorGraph, kMemDirector)();
    m_Graph->SetTimeMode(GetTimeMode());
    // The stage must be chosen before Start, since a registered graph can no longer change it.
    ApplyStage();
    m_Graph->Bind(root, this, -1, userData);
    m_Graph->Start();
}

void DirectorPlayer::Stop()
{
    if (m_Graph == nullptr)
        return;
    DirectorGraph* graph = m_Graph;
    // Cleared before the release, so a second Stop, as from the destructor, finds nothing to do.
    m_Graph = nullptr;
    graph->Release();
}

void DirectorPlayer::ApplyStage()
{
    if (m_Graph != nullptr)
        m_Graph->SetStage(2);
}

void DirectorPlayer::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    // Takes the bindings out immediately, before Stop, whose release alone would leave them listed
    // until the next stage.
    if (DirectorManager* manager = GetDirectorManager())
        manager->RemovePlayer(*this);
    Stop();
}

void DirectorPlayer::ProcessStage(dynamic_array<DirectorBinding>& bindings)
{
    // A script may stop a player meanwhile: the list is read again at each step.
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        // Copied, because a script run by the walk may alter the list.
        DirectorBinding binding = bindings[i];
        PlayableGraphVisitor visitor;
        visitor.callback = &DirectorPlayerDetail::ProcessNode;
        visitor.followPlayingInputs = false;
        Playable::WalkGraph(visitor, binding.graph, binding.root, nullptr, 1.0F);
    }
}
