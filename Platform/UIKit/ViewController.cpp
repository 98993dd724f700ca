#include "Platform/UIKit/ViewController.h"

void TransitionCoordinator::Complete()
{
    std::vector<std::function<void()>> completions;
    completions.swap(m_Completions);
    for (const std::function<void()>& completion : completions)
        completion();
}
