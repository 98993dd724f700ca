/*
 * Runs the printing form of the inspect command with the engine started.
 */
#include "Tools/SerializedFileTool/Commands/CommandProcess.h"
#include "Tools/SerializedFileTool/Commands/InspectCommand.h"

int main(int argc, char** argv)
{
    return RunSerializedFileCommandMain(argc, argv, &RunInspectCommandPrinting);
}
