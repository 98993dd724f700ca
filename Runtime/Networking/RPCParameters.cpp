#include "Runtime/Networking/RPCParameters.h"

namespace
{
constexpr size_t kMaxRPCStringBytes = 4096;

RPCParameterKind KindOfValueType(const std::string& name)
{
    if (name == "OrvexEngine.NetworkPlayer")
        return RPCParameterKind::kPlayer;
    if (name == "OrvexEngine.NetworkViewID")
        return RPCParameterKind::kViewID;
    if (name == "OrvexEngine.Vector3")
        return RPCParameterKind::kVector3;
    if (name == "OrvexEngine.Quaternion")
        return RPCParameterKind::kQuaternion;
    if (name == "OrvexEngine.NetworkMessageInfo")
        return RPCParameterKind::kMessageInfo;
    return RPCParameterKind::kUnsupported;
}

RPCParameterKind KindOf(int typeCode, const std::string& name)
{
    switch (typeCode)
    {
        case kRPCTypeBoolean: return RPCParameterKind::kBool;
        case kRPCTypeI4: return RPCParameterKind::kInt;
        case kRPCTypeR4: return RPCParameterKind::kFloat;
        case kRPCTypeString: return RPCParameterKind::kString;
        case kRPCTypeValueType: return KindOfValueType(name);
        default: return RPCParameterKind::kUnsupported;
    }
}
} // namespace

RPCParameterType ClassifyRPCParameter(int typeCode, const std::string& typeName, int elementTypeCode,
                                      const std::string& elementTypeName)
{
    RPCParameterType type;
    if (typeCode != kRPCTypeSZArray)
    {
        type.kind = KindOf(typeCode, typeName);
        return type;
    }
    RPCParameterKind element =
        elementTypeCode == kRPCTypeU1 ? RPCParameterKind::kByte : KindOf(elementTypeCode, elementTypeName);
    // Raw bytes carry values, never references or the call's own information.
    if (RPCArrayElementSize(element) == 0)
        return type;
    type.kind = RPCParameterKind::kArray;
    type.element = element;
    return type;
}

int RPCArrayElementSize(RPCParameterKind element)
{
    switch (element)
    {
        case RPCParameterKind::kBool:
        case RPCParameterKind::kByte: return 1;
        case RPCParameterKind::kInt:
        case RPCParameterKind::kFloat:
        case RPCParameterKind::kPlayer: return 4;
        case RPCParameterKind::kViewID:
        case RPCParameterKind::kVector3: return 12;
        case RPCParameterKind::kQuaternion: return 16;
        default: return 0;
    }
}

bool ReadRPCString(RakNet::BitStream& stream, std::string& text)
{
    return RakNet::DecodeString(text, kMaxRPCStringBytes, stream);
}

bool DecodeRPCArguments(const std::vector<RPCParameterType>& signature, StatePacker& packer,
                        std::vector<RPCArgument>& arguments)
{
    arguments.assign(signature.size(), RPCArgument());
    bool matching = true;
    for (size_t i = 0; i < signature.size(); ++i)
    {
        RPCArgument& argument = arguments[i];
        argument.kind = signature[i].kind;
        switch (signature[i].kind)
        {
            case RPCParameterKind::kBool: packer.SerializeBool(argument.boolean); break;
            case RPCParameterKind::kInt:
            case RPCParameterKind::kPlayer: packer.SerializeInt(argument.integer); break;
            case RPCParameterKind::kFloat: packer.SerializeFloat(argument.floats[0], 0.0F); break;
            case RPCParameterKind::kVector3: packer.SerializeVector3(argument.floats, 0.0F); break;
            case RPCParameterKind::kQuaternion: packer.SerializeQuaternion(argument.floats, 0.0F); break;
            case RPCParameterKind::kViewID: packer.SerializeViewID(argument.viewID); break;
            case RPCParameterKind::kString:
                argument.nullText = !ReadRPCString(packer.GetStream(), argument.text);
                break;
            case RPCParameterKind::kMessageInfo: break;
            case RPCParameterKind::kArray:
            {
                argument.element = signature[i].element;
                packer.SerializeInt(argument.count);
                if (!packer.Ok())
                    break;
                // The count is the sender's word: it must fit the bytes that are left.
                const size_t size = static_cast<size_t>(RPCArrayElementSize(argument.element));
                const size_t remaining = packer.GetStream().GetNumberOfUnreadBits() / 8;
                if (argument.count < 0 || static_cast<size_t>(argument.count) > remaining / size)
                {
                    matching = false;
                    argument.count = 0;
                    break;
                }
                argument.bytes.resize(static_cast<size_t>(argument.count) * size);
                packer.GetStream().ReadBytes(argument.bytes.data(), argument.bytes.size());
                break;
            }
            default: matching = false; break;
        }
    }
    return matching;
}
