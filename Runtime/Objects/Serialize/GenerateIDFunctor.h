#pragma once
// The visitor of object references that ObjectRefRemapTransfer hands every reference to: it
// answers the instance ID the reference should hold (collectors answer the ID unchanged).

#include "Runtime/Core/Kernel/BaseTypes.h"

class GenerateIDFunctor
{
public:
    virtual SInt32 GenerateInstanceID(SInt32 instanceID, UInt32 metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};
