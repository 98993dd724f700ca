#include "Tools/DataBuilder/DataBuildCommand.h"

#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/PlayerDataBuilder.h"

namespace DataBuildCommandDetail
{
const char* const kUsage =
    "usage: orvex-databuild --output <data folder> [--no-archive] [--raw <folder>]... <description file or\n"
    "       folder>...\n"
    "Makes the player's data folder from data descriptions (a folder stands for its *.desc files):\n"
    "the game's serialized files in the archive data.orvex3d, the built-in resource files beside it.\n"
    "With --no-archive every file is written loose. Each --raw folder's files are copied into the data\n"
    "folder's Raw folder, where the application opens them itself.\n";
} // namespace DataBuildCommandDetail

int RunDataBuildCommand(const std::vector<std::string>& arguments, std::string& output, std::string& errors)
{
    PlayerDataBuildOptions options;
    std::vector<std::string> inputs;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument == "--output" && i + 1 < arguments.size())
            options.outputFolder = arguments[++i];
        else if (argument == "--raw" && i + 1 < arguments.size())
            options.rawFolders.push_back(arguments[++i]);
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
    if (options.outputFolder.empty() || inputs.empty())
    {
        errors += DataBuildCommandDetail::kUsage;
        return 2;
    }

    DataDescription description;
    std::string error;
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
