/*
 * Counts a component's updates and writes its start and each update to the debug log through
 * LogLine, which stays silent unless the player was given -logFrames.
 */
#include "Scripts/App/FrameLogger.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Scripts/Engine/Core/Logging.h"

#include <string>

KESTRO_CLASS(OrvexApp::FrameLogger, OrvexEngine::MonoBehaviour, "OrvexApp.dll", "OrvexApp", "FrameLogger")
{
    c.Field("m_Label", &OrvexApp::FrameLogger::m_Label);
    c.Method<&OrvexApp::FrameLogger::Start>("Start");
    c.Method<&OrvexApp::FrameLogger::Update>("Update");
}

namespace OrvexApp
{
namespace
{
void LogLine(Kestro::String* label, const std::string& text)
{
    if (!HasCommandLineArgument("logFrames"))
        return;
    // An unset label leaves the prefix empty, so the line reads ": Start".
    const std::string prefix = label != nullptr ? label->ToUTF8() : std::string();
    OrvexEngine::Debug::Log(Kestro::String::New(prefix + ": " + text));
}
} // namespace

void FrameLogger::Start()
{
    LogLine(m_Label, "Start");
}

void FrameLogger::Update()
{
    // Counted before the line is written, so the first reads "Update 1", and counted even while
    // logging is off.
    ++m_Updates;
    LogLine(m_Label, "Update " + std::to_string(m_Updates));
}
} // namespace OrvexApp
