/*
 * Creates challenges, computes their keyed answers and checks an answer by recomputing it from the
 * same challenge and password, so no state is kept between calls.
 */
#include "Platform/RakNet/PasswordChallenge.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace RakNet
{
bool MakePasswordChallenge(unsigned char (&challenge)[kChallengeBytes])
{
    // RAND_bytes reports failure as 0 or -1, so only an exact 1 counts as success.
    return RAND_bytes(challenge, static_cast<int>(kChallengeBytes)) == 1;
}

void AnswerPasswordChallenge(const unsigned char (&challenge)[kChallengeBytes], const std::string& password,
                             unsigned char (&answer)[kChallengeAnswerBytes])
{
    // SHA-256 yields 32 bytes, which fills the answer exactly.
    unsigned int length = kChallengeAnswerBytes;
    HMAC(EVP_sha256(), password.data(), static_cast<int>(password.size()), challenge, kChallengeBytes, answer, &length);
}

bool CheckPasswordAnswer(const unsigned char (&challenge)[kChallengeBytes], const std::string& password,
                         const unsigned char (&answer)[kChallengeAnswerBytes])
{
    unsigned char expected[kChallengeAnswerBytes];
    AnswerPasswordChallenge(challenge, password, expected);
    return CRYPTO_memcmp(expected, answer, kChallengeAnswerBytes) == 0;
}
} // namespace RakNet
