// Process entry of the player.
#include "Runtime/Core/Containers/TempString.h"
#include "Runtime/Core/Logging/PrintConsole.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/CommandLine.h"
#include "Runtime/Player/PlayerInitProcess.h"

#include <csignal>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    PlayerInitProcess();
    ParseCommandLine(argc, argv);

    PrintConsole("Orvex player (%s)\n", IsInteractiveSession() ? "interactive" : "batch mode");
    {
        TempString overview;
        GetMemoryManager().AppendMemoryOverview(overview);
        PrintConsole("%s", overview.c_str());
    }

    PlayerCleanupProcess();
    return 0;
}
