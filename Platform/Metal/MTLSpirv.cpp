/*
 * Reads and patches SPIR-V modules as arrays of 32-bit words. One walker steps through the
 * instructions and hands each to a visitor, which picks the opcodes it needs. ReadSpirvModule
 * checks outside bytes and copies them into a word vector; the other two functions take such a
 * vector and do not report a walk that stopped early.
 */
#include "Platform/Metal/MTLSpirv.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace MTLSpirvDetail
{
const uint32_t kMagic = 0x07230203U;
const uint32_t kOpEntryPoint = 15;
const uint32_t kOpDecorate = 71;
const uint32_t kDecorationBinding = 33;
const uint32_t kDecorationDescriptorSet = 34;
const uint32_t kExecutionModelVertex = 0;
const uint32_t kExecutionModelFragment = 4;
// Modules larger than this are refused before anything is copied.
const size_t kMaxModuleBytes = 16U << 20;

// Walks the instructions; false when one's length runs past the end or is 0.
template<typename Visit>
bool ForEachInstruction(const uint32_t* words, size_t count, Visit visit)
{
    // The first five words are the module's header; instructions follow.
    size_t at = 5;
    while (at < count)
    {
        // The high half counts the instruction's words, this one included: 0x00040047 is length 4,
        // opcode 71.
        const uint32_t length = words[at] >> 16;
        const uint32_t opcode = words[at] & 0xFFFFU;
        // A length of 0 would keep the walk in place forever. Checking before the visit means a
        // visitor may read op[0] to op[length - 1], but must test length for the operands it
        // wants.
        if (length == 0 || at + length > count)
            return false;
        visit(opcode, words + at, length);
        at += length;
    }
    return true;
}
} // namespace MTLSpirvDetail

bool ReadSpirvModule(const void* data, size_t size, std::vector<uint32_t>& words, std::vector<SpirvEntryPoint>& entries,
                     std::vector<uint32_t>& bindings, std::string& why)
{
    using namespace MTLSpirvDetail;
    entries.clear();
    bindings.clear();
    // 20 bytes are the five header words. A module of exactly 16 MiB still passes. On refusal
    // here, words keeps its old content.
    if (data == nullptr || size < 20 || size % 4 != 0 || size > kMaxModuleBytes)
    {
        why = "the module is not SPIR-V (its size is not a whole number of words of a header and more)";
        return false;
    }
    words.resize(size / 4);
    // Copying avoids reading data as words in place, which would need it to be aligned.
    std::memcpy(words.data(), data, size);
    // The comparison is in the machine's byte order, so a module of the opposite order is refused
    // too.
    if (words[0] != kMagic)
    {
        why = "the module is not SPIR-V (its magic number is wrong)";
        return false;
    }
    // After a failed walk the lists still hold what was found before the damage; they count only
    // when the function returns true.
    const bool complete =
        ForEachInstruction(words.data(), words.size(), [&](uint32_t opcode, const uint32_t* op, uint32_t length) {
            if (opcode == kOpEntryPoint && length >= 4 &&
                (op[1] == kExecutionModelVertex || op[1] == kExecutionModelFragment))
            {
                // The name is a nul-terminated literal in the words after the model and the id.
                const char* text = reinterpret_cast<const char*>(op + 3);
                // A length of 5 leaves 2 words, 8 bytes, so a name without a nul cannot lead the
                // read into the next instruction.
                const size_t room = size_t(length - 3) * 4;
                entries.push_back(
                    SpirvEntryPoint{op[1] == kExecutionModelVertex ? MTLFunctionTypeVertex : MTLFunctionTypeFragment,
                                    std::string(text, strnlen(text, room))});
            }
            else if (opcode == kOpDecorate && length >= 4 && op[2] == kDecorationBinding)
                bindings.push_back(op[3]);
        });
    if (!complete)
    {
        why = "the module is damaged (an instruction runs past its end)";
        return false;
    }
    // unique drops only neighbouring equals, so the sort comes first: 17, 0, 17 becomes 0, 17. A
    // binding used in several sets is listed once.
    std::sort(bindings.begin(), bindings.end());
    bindings.erase(std::unique(bindings.begin(), bindings.end()), bindings.end());
    if (entries.empty())
    {
        why = "the module has no vertex or fragment entry point";
        return false;
    }
    return true;
}

void SetSpirvDescriptorSets(std::vector<uint32_t>& words, uint32_t set)
{
    using namespace MTLSpirvDetail;
    if (words.size() < 5)
        return;
    uint32_t* base = words.data();
    ForEachInstruction(base, words.size(), [set](uint32_t opcode, const uint32_t* op, uint32_t length) {
        // The walker hands out const words, but they belong to the caller's non-const vector, so
        // writing is allowed. Only an operand changes; lengths stay, and the walk goes on
        // correctly.
        if (opcode == kOpDecorate && length >= 4 && op[2] == kDecorationDescriptorSet)
            const_cast<uint32_t*>(op)[3] = set;
    });
}

void ReadSpirvInputs(const std::vector<uint32_t>& words, std::vector<SpirvReflection::Input>& inputs)
{
    using namespace MTLSpirvDetail;
    const uint32_t kOpName = 5;
    const uint32_t kOpVariable = 59;
    const uint32_t kDecorationLocation = 30;
    const uint32_t kStorageInput = 1;
    inputs.clear();
    if (words.size() < 5)
        return;
    // Names, locations and variables stand in separate instructions, so they are gathered by id in
    // one pass and joined afterwards.
    std::map<uint32_t, std::string> names;
    std::map<uint32_t, uint32_t> locations;
    std::vector<uint32_t> variables;
    ForEachInstruction(words.data(), words.size(), [&](uint32_t opcode, const uint32_t* op, uint32_t length) {
        if (opcode == kOpName && length >= 3)
        {
            const char* text = reinterpret_cast<const char*>(op + 2);
            names[op[1]] = std::string(text, strnlen(text, size_t(length - 2) * 4));
        }
        else if (opcode == kOpDecorate && length >= 4 && op[2] == kDecorationLocation)
            locations[op[1]] = op[3];
        else if (opcode == kOpVariable && length >= 4 && op[3] == kStorageInput)
            variables.push_back(op[2]);
    });
    for (uint32_t id : variables)
    {
        auto location = locations.find(id);
        auto name = names.find(id);
        // Variables lacking a name or location are dropped, as are built-ins such as
        // gl_VertexIndex. The result keeps the module's variable order, not location order.
        if (location != locations.end() && name != names.end() && name->second.compare(0, 3, "gl_") != 0)
            inputs.push_back(SpirvReflection::Input{name->second, location->second});
    }
}
