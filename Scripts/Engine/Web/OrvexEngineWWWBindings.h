#pragma once
// The native side of the internal calls of OrvexEngine.WWW (a script web request over the engine's
// WWW, which its m_NativeRecord field holds) and OrvexEngine.WebEscaper (URL and quoted-printable
// escaping of bytes).

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEngineWWWBindings();
