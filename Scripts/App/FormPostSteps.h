#pragma once
// The steps of a routine that posts a form and waits for the reply. The routine keeps the request
// in its m_Request field (where the collector sees it) and its step in m_State: in step 0 `start`
// makes the post (null when it could not start), which the routine yields; in step 1 the finished
// request (or that null) goes to `finish`, is disposed after it, and the routine is over. True
// while the routine waits.
//   bool MyRoutine::MoveNext() { return StepFormPost(*this, &StartMyPost, &FinishMyPost); }

#include "Scripts/Engine/Web/WebRequests.h"

namespace OrvexApp
{
template<typename Routine>
bool StepFormPost(Routine& routine, OrvexEngine::WWW* (*start)(Routine&),
                  void (*finish)(Routine&, OrvexEngine::WWW* request))
{
    routine.m_Current = nullptr;
    if (routine.m_State == 0)
    {
        routine.m_Request = start(routine);
        routine.m_Current = routine.m_Request;
        routine.m_State = 1;
        return true;
    }
    if (routine.m_State != 1)
        return false;
    routine.m_State = -1;
    OrvexEngine::WWW* request = routine.m_Request;
    routine.m_Request = nullptr;
    finish(routine, request);
    if (request != nullptr)
        request->Dispose();
    return false;
}
} // namespace OrvexApp
