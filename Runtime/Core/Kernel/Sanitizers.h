#pragma once
// ORVEX_ADDRESS_SANITIZED is defined in builds under AddressSanitizer, whose leak checker is then
// present, and ORVEX_THREAD_SANITIZED in builds under ThreadSanitizer (gcc says so with
// __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang with __has_feature).

#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_ADDRESS_SANITIZED 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ORVEX_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVEX_THREAD_SANITIZED 1
#endif
#endif
