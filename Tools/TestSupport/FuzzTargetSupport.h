#pragma once
// Pieces every fuzz target shares: the dictionary of a format's keywords, handed to libFuzzer as
// if given on the command line, and a console that drops the thousands of messages damaged input
// causes.
//   extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
//   {
//       FuzzTargetSupport::AddDictionary(argc, argv, ORVEX_FUZZ_DICTIONARY);
//       ...
//   }

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace FuzzTargetSupport
{
// Appends "-dict=<path>" to the arguments unless they name a dictionary already. libFuzzer reads
// its flags after LLVMFuzzerInitialize, so the dictionary counts as a flag of the run.
inline void AddDictionary(int* argc, char*** argv, const char* path)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-dict=", 6) == 0)
            return;
    static std::string s_Flag;
    static std::vector<char*> s_Arguments;
    s_Flag = std::string("-dict=") + path;
    s_Arguments.assign(*argv, *argv + *argc);
    s_Arguments.push_back(s_Flag.data());
    s_Arguments.push_back(nullptr);
    *argc = int(s_Arguments.size()) - 1;
    *argv = s_Arguments.data();
}

inline int DiscardConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace FuzzTargetSupport
