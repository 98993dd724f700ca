#pragma once
// The native side of the legacy networking's script face: the players' addresses and IDs, the view
// IDs' owners and text forms, the lookup of a network view by its ID, and the BitStream calls, which
// hand each value to the state packer of the call in progress.

class StatePacker;

namespace OrvexEngine
{
struct BitStream;
}

// A new script bit stream over the packer, for the calls the networking layer makes into scripts;
// the packer must outlive every use of the stream (clear it with SetBitStreamPacker(stream, null)).
OrvexEngine::BitStream* NewScriptBitStream(StatePacker* packer);
void SetBitStreamPacker(OrvexEngine::BitStream* stream, StatePacker* packer);

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineNetworkingBindings();
