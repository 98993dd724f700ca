// Process entry of the player.
#include "Runtime/Core/Startup/CommandLine.h"
#include "Runtime/Player/PlayerInitProcess.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    PlayerInitProcess();
    ParseCommandLine(argc, argv);
    std::printf("Orvex player\n");
    PlayerCleanupProcess();
    return 0;
}
