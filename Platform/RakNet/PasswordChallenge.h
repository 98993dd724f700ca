#pragma once
// The proof of a password across a relay that must not learn it: the side that knows the password
// sends a fresh random challenge; the other side answers HMAC-SHA-256 keyed with the password over
// the challenge; the first compares in constant time. A relay sees only the challenge and the
// answer, which fit no other challenge.

#include <cstddef>
#include <string>

namespace RakNet
{
constexpr size_t kChallengeBytes = 16;
constexpr size_t kChallengeAnswerBytes = 32;

// False when the system has no random bytes to give.
bool MakePasswordChallenge(unsigned char (&challenge)[kChallengeBytes]);
void AnswerPasswordChallenge(const unsigned char (&challenge)[kChallengeBytes], const std::string& password,
                             unsigned char (&answer)[kChallengeAnswerBytes]);
bool CheckPasswordAnswer(const unsigned char (&challenge)[kChallengeBytes], const std::string& password,
                         const unsigned char (&answer)[kChallengeAnswerBytes]);
} // namespace RakNet
