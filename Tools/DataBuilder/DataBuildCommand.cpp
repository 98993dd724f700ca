/*
 * Turns the command line into build options, inputs and GI descriptions, then runs the builds in
 * order: the GI descriptions first, then the player data from the description files. The run stops
 * at the first failure, and the exit code tells wrong usage (2) from a failed build (1). Messages
 * are appended to the output and errors strings, which main writes to stdout and stderr once the
 * command has returned.
 */
#include "Tools/DataBuilder/DataBuildCommand.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/GIDataBuild.h"
#include "Tools/DataBuilder/PlayerDataBuilder.h"

namespace DataBuildCommandDetail
{
const char* const kUsage =
    "usage: orvex-databuild --output <data folder> [--no-archive] [--raw <folder>]... [--gi <GI description>]...\n"
    "       <description file or folder>...\n"
    "Makes the player's data folder from data descriptions (a folder stands for its *.desc files):\n"
    "the game's serialized files in the archive data.orvex3d, the built-in resource files beside it.\n"
    "With --no-archive every file is written loose. Each --raw folder's files are copied into the data\n"
    "folder's Raw folder, where the application opens them itself. Each --gi description (<scene>.gi) is\n"
    "precomputed into the data folder's GI/<scene> folder.\n";
} // namespace DataBuildCommandDetail

int RunDataBuildCommand(const std::vector<std::string>& arguments, std::string& output, std::string& errors)
{
    PlayerDataBuildOptions options;
    std::vector<std::string> inputs;
    std::vector<std::string> giDescriptions;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // The test on i + 1 matters: an option given last without its value matches none of these
        // branches, reaches the '-' test and ends in the usage text. ++i takes the value, so the
        // loop does not see it as an argument of its own. A repeated --output replaces the earlier
        // one, while --raw and --gi add up.
        if (argument == "--output" && i + 1 < arguments.size())
            options.outputFolder = arguments[++i];
        else if (argument == "--raw" && i + 1 < arguments.size())
            options.rawFolders.push_back(arguments[++i]);
        else if (argument == "--gi" && i + 1 < arguments.size())
            giDescriptions.push_back(arguments[++i]);
        else if (argument == "--no-archive")
            options.archive = false;
        else if (!argument.empty() && argument[0] == '-')
        {
            errors += DataBuildCommandDetail::kUsage;
            return 2;
        }
        else
            inputs.push_back(argument);
    }
    if (options.outputFolder.empty() || (inputs.empty() && giDescriptions.empty()))
    {
        errors += DataBuildCommandDetail::kUsage;
        return 2;
    }

    std::string error;
    // A failure returns at once; the lines for GI folders built before it are already in output.
    for (const std::string& gi : giDescriptions)
    {
        std::string text;
        const std::string folder = AppendPathName(AppendPathName(options.outputFolder, "GI"),
                                                  DeletePathNameExtension(GetLastPathNameComponent(gi)));
        if (!ReadStringFromFile(&text, gi))
            error = "cannot read the GI description '" + gi + "'.";
        else if (!BuildGISceneData(text, folder, error))
            error = gi + ": " + error;
        else
        {
            output += "Built " + folder + "\n";
            continue;
        }
        errors += "orvex-databuild: " + error + "\n";
        return 1;
    }
    // With GI descriptions alone there is nothing more to build, which is why the usage check
    // accepts them without inputs.
    if (inputs.empty())
        return 0;

    DataDescription description;
    // The || keeps BuildPlayerData from running on a description that could not be read.
    if (!ReadDataDescriptions(inputs, description, error) || !BuildPlayerData(description, options, error))
    {
        errors += "orvex-databuild: " + error + "\n";
        return 1;
    }
    size_t objects = 0;
    for (const DescriptionFile& file : description.files)
        objects += file.objects.size();
    output += "Built " + options.outputFolder + ": " + std::to_string(description.files.size()) +
              " serialized files, " + std::to_string(objects) + " objects" + (options.archive ? "" : ", no archive") +
              "\n";
    return 0;
}
