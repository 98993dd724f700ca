#pragma once
// Makes the data of one described object: walks the type tree of its class along the class's
// default data and writes each field either as described or as its default. References become the
// instance IDs of their targets (the binary form without file identities), so the result is read
// straight into the engine object.
//   ObjectDataEncoder encoder(resolver);
//   if (!encoder.Encode(tree, defaults, object, bytes)) ... encoder.GetError()

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/TypeTree.h"

#include <string>
#include <vector>

struct DescriptionField;
struct DescriptionObject;
struct DescriptionReference;

class IDescriptionReferenceResolver
{
public:
    // The instance ID of the referenced object, 0 for none; false with the problem when the
    // reference names no described object or one that does not fit the reference's type
    // ("PPtr<Shader>").
    virtual bool ResolveReference(const DescriptionReference& reference, const char* referenceType, SInt32& instanceID,
                                  std::string& problem) = 0;

protected:
    ~IDescriptionReferenceResolver() = default;
};

class ObjectDataEncoder
{
public:
    // The byte range of one written value, its field path ("scenes[0]") and the line that set it
    // (the object's line for defaults).
    struct FieldSpan
    {
        size_t start;
        size_t end;
        int line;
        std::string path;
    };

    explicit ObjectDataEncoder(IDescriptionReferenceResolver& resolver) : m_Resolver(resolver), m_ObjectLine(0) {}

    // False, with the line and the problem in GetError, when a described field does not exist,
    // does not fit its type or has a malformed value.
    bool Encode(const TypeTree& tree, const dynamic_array<UInt8>& defaults, const DescriptionObject& object,
                dynamic_array<UInt8>& data);

    // "<line>: <problem>" of the failure.
    const std::string& GetError() const { return m_Error; }
    // The value that holds the byte, or null.
    const FieldSpan* FindSpan(size_t offset) const;

    // The elements of one written array: where each starts, and where the last ends.
    struct ArraySpan
    {
        std::vector<size_t> elementStarts;
        size_t end;
        std::string path;
    };
    const std::vector<ArraySpan>& GetArraySpans() const { return m_ArraySpans; }

private:
    struct Source;
    struct Output;

    // Checks the "(type)" given, then EmitNode.
    bool Emit(TypeTreeIterator node, Source* source, const DescriptionField* field, const std::string& path,
              Output& out);
    // Writes the node's value, then the padding its align flag asks for.
    bool EmitNode(TypeTreeIterator node, Source* source, const DescriptionField* field, const std::string& path,
                  Output& out);
    bool EmitLeaf(TypeTreeIterator node, Source* source, const DescriptionField* field, const UInt8* fixedValue,
                  const std::string& path, Output& out);
    bool EmitComposite(TypeTreeIterator node, Source* source, const DescriptionField* field, const std::string& path,
                       Output& out);
    bool EmitReference(TypeTreeIterator node, Source* source, const DescriptionField& field, const std::string& path,
                       Output& out);
    bool EmitArray(TypeTreeIterator node, Source* source, const DescriptionField* field, const std::string& path,
                   Output& out);
    bool Fail(int line, const std::string& problem);

    IDescriptionReferenceResolver& m_Resolver;
    int m_ObjectLine;
    // Array elements made for the object so far.
    UInt64 m_ElementCount = 0;
    std::string m_Error;
    std::vector<FieldSpan> m_Spans;
    std::vector<ArraySpan> m_ArraySpans;
};

// Parses a leaf value as orvex-inspect prints it for the node's type and width into size bytes
// (native order); false with the problem when it does not fit.
bool ParseLeafValueText(TypeTreeIterator node, const std::string& text, UInt8* bytes, std::string& problem);
