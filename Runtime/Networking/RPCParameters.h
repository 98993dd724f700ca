#pragma once
// The parameters of a script remote procedure call, decoded from the call's payload in the order
// the method declares them. Each parameter is classified once by its runtime type code (2 boolean,
// 8 int32, 12 float32, 14 string, 17 value type, 29 one-dimensional array) and, for value types and
// array elements, its type's name; then the payload is read through a plain reading packer:
//   bool 1 bit, int and float 32 bits, string the compressed text (at most 4096 bytes; a failed
//   decode gives a null string), NetworkPlayer an int32, NetworkViewID its compact form, Vector3
//   three floats, Quaternion four, NetworkMessageInfo nothing (the caller fills it from the call);
//   an array an int32 count and count x element size raw bytes.
//
// Array counts come from the network: a count below 0 or beyond the payload's remaining bytes does
// not match, and arrays of strings (raw bytes cannot be object references) never match.
//
//   std::vector<RPCParameterType> signature{ClassifyRPCParameter(8, "System.Int32")};
//   StatePacker packer(stream, true);
//   std::vector<RPCArgument> arguments;
//   if (DecodeRPCArguments(signature, packer, arguments) && packer.Ok()) Invoke(arguments);

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/StatePacker.h"

#include <string>
#include <vector>

enum class RPCParameterKind : UInt8
{
    kUnsupported,
    kBool,
    kByte,
    kInt,
    kFloat,
    kString,
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kMessageInfo,
    kArray,
};

struct RPCParameterType
{
    RPCParameterKind kind = RPCParameterKind::kUnsupported;
    // For an array: its elements' kind.
    RPCParameterKind element = RPCParameterKind::kUnsupported;
};

// The element-type codes the decoding table names.
enum RPCTypeCode
{
    kRPCTypeBoolean = 2,
    kRPCTypeU1 = 5,
    kRPCTypeI4 = 8,
    kRPCTypeR4 = 12,
    kRPCTypeString = 14,
    kRPCTypeValueType = 17,
    kRPCTypeSZArray = 29,
};

// A parameter by its type code and full type name ("OrvexEngine.Vector3", "System.Int32[]"); for
// an array the element's code and name.
RPCParameterType ClassifyRPCParameter(int typeCode, const std::string& typeName, int elementTypeCode = 0,
                                      const std::string& elementTypeName = std::string());
// Raw bytes of one array element; 0 for kinds that cannot travel as raw bytes.
int RPCArrayElementSize(RPCParameterKind element);

struct RPCArgument
{
    RPCParameterKind kind = RPCParameterKind::kUnsupported;
    bool boolean = false;
    SInt32 integer = 0; // int and NetworkPlayer
    float floats[4] = {0, 0, 0, 1};
    std::string text;
    bool nullText = false;
    NetworkViewID viewID;
    // An array's elements as they travelled.
    RPCParameterKind element = RPCParameterKind::kUnsupported;
    SInt32 count = 0;
    std::vector<UInt8> bytes;
};

// Reads every parameter in order into arguments (one per parameter). False when a parameter does
// not match (the later ones are still visited); the packer's Ok() tells whether the payload held them.
bool DecodeRPCArguments(const std::vector<RPCParameterType>& signature, StatePacker& packer,
                        std::vector<RPCArgument>& arguments);
// The compressed text of a call, or false for a damaged one.
bool ReadRPCString(RakNet::BitStream& stream, std::string& text);
