/*
 * Reads the arguments into options and a list of files, then inspects the files one after another.
 * Both entry points share Run and differ only in the InspectText they hand it: one gathers the
 * text for output, the other is made on stdout.
 */
#include "Tools/SerializedFileTool/Commands/InspectCommand.h"

#include "Tools/SerializedFileTool/Inspector/SerializedFileInspector.h"

#include <cstdlib>

namespace InspectCommandDetail
{
const char* const kUsage =
    "usage: orvex-inspect [--no-type-trees] [--no-objects] [--object <path ID>] <file>...\n"
    "Prints the header, the types with their type trees, the externals and the objects with their\n"
    "fields and values of each serialized file; of a bundle archive, its nodes and each serialized\n"
    "file among them.\n";
} // namespace InspectCommandDetail

namespace InspectCommandDetail
{
int Run(const std::vector<std::string>& arguments, InspectText& output)
{
    InspectOptions options;
    std::vector<std::string> files;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        if (argument == "--no-type-trees")
            options.typeTrees = false;
        else if (argument == "--no-objects")
            options.objects = false;
        else if (argument == "--object" && i + 1 < arguments.size())
        {
            // Both tests are needed: end == text refuses text without digits, *end refuses a tail
            // as in "12x". The value is consumed here, so a negative ID is not taken for an
            // option. A last --object without a value falls to the dash test below and is a usage
            // error.
            const char* text = arguments[++i].c_str();
            char* end = nullptr;
            options.onlyPathID = std::strtoll(text, &end, 10);
            if (end == text || *end != 0)
            {
                output += InspectCommandDetail::kUsage;
                return 2;
            }
        }
        else if (!argument.empty() && argument[0] == '-')
        {
            output += InspectCommandDetail::kUsage;
            return 2;
        }
        else
            files.push_back(argument);
    }
    if (files.empty())
    {
        output += InspectCommandDetail::kUsage;
        return 2;
    }
    int result = 0;
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (i > 0)
            output += '\n';
        // A file that fails sets the result but does not stop the files after it.
        if (!InspectFile(files[i], options, output))
            result = 1;
    }
    return result;
}
} // namespace InspectCommandDetail

int RunInspectCommand(const std::vector<std::string>& arguments, std::string& output)
{
    InspectText gathered;
    const int result = InspectCommandDetail::Run(arguments, gathered);
    output += gathered.Text();
    return result;
}

int RunInspectCommandPrinting(const std::vector<std::string>& arguments, std::string&)
{
    // The string parameter is there only to fit the SerializedFileCommand signature.
    InspectText printed(stdout);
    return InspectCommandDetail::Run(arguments, printed);
}
