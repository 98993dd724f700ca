#pragma once
// The shell's on-screen keyboard. This machine has no on-screen keyboard: the delegate keeps the
// parameters, the text and the flags that a keyboard would, so that the engine's keyboard entry
// points behave as on a device whose user has not typed yet. Showing it makes it active; hiding
// an active keyboard ends it as done.

#include "Runtime/Platform/iPhone/Shell/ShellServices.h"

class KeyboardDelegate : public ShellKeyboard
{
public:
    static KeyboardDelegate& Instance();

    void SetParameters(const Parameters& parameters) override;
    void Show() override;
    void Hide() override;
    bool IsActive() const override { return m_Active; }
    bool IsDone() const override { return m_Done; }
    bool WasCanceled() const override { return m_Canceled; }
    void SetInputHidden(bool hidden) override { m_InputHidden = hidden; }
    bool IsInputHidden() const { return m_InputHidden; }
    std::string GetText() const override { return m_Text; }
    void SetText(const std::string& text) override { m_Text = text; }

    const Parameters& GetParameters() const { return m_Parameters; }
    // Ends the keyboard as the user would: done, or canceled.
    void Finish(bool canceled);

    // Around an interface rotation: a keyboard would hide its input field while the interface
    // turns and lay it out again after. Here it only counts the rotation under way.
    void StartReorientation() { ++m_Reorienting; }
    void FinishReorientation()
    {
        if (m_Reorienting > 0)
            --m_Reorienting;
    }
    bool IsReorienting() const { return m_Reorienting > 0; }

private:
    Parameters m_Parameters;
    std::string m_Text;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_InputHidden = false;
    int m_Reorienting = 0;
};
