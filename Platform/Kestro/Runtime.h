#pragma once
// Starting and stopping the runtime, and its root domain.

#include "Platform/Kestro/KestroTypes.h"

#include <string>
#include <vector>

namespace Kestro
{
struct RuntimeOptions
{
    std::string configDirectory;
    std::string dataDirectory;
    std::vector<std::string> arguments;
};

// Starts the collector (once per process), creates every registered class, the root domain
// "Kestro Root Domain" and the finalizer thread, and attaches the calling thread, which should be
// the main thread. Answers false when a registered class is broken (the errors are logged). A
// second call while running does nothing and answers true.
bool Initialize(const RuntimeOptions& options);
// Stops the finalizer thread. Classes, images, handles and objects stay (the collector cannot be
// restarted), so Initialize may run again.
void Shutdown();
bool IsInitialized();
const RuntimeOptions& GetOptions();

class Domain
{
public:
    explicit Domain(const char* name) : m_Name(name) {}
    const char* GetName() const { return m_Name; }

private:
    const char* m_Name;
};

Domain* GetRootDomain();
} // namespace Kestro
