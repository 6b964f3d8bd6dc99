// Ids, names and tokens. Hashing and random bytes come from OpenSSL.
#include "server/Identity.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace server {
namespace {

// High half of each byte first: 175 gives 10 and 15, so "af". The output is twice the input's
// length.
std::string Hex(const unsigned char* bytes, size_t size) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += DIGITS[bytes[i] >> 4];
        hex += DIGITS[bytes[i] & 15];
    }
    return hex;
}

bool IsAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

bool ValidDevice(std::string_view device) {
    return device.size() == 32 && device.find_first_not_of("0123456789abcdef") == device.npos;
}

bool ValidName(std::string_view name) {
    if (name.empty() || name.size() > NAME_MAX_CHARACTERS) {
        return false;
    }
    if (!IsAlnum(name.front()) || !IsAlnum(name.back())) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (IsAlnum(c) || c == '-' || c == '_' || c == '.' || c == '\'') {
            continue;
        }
        // The index i - 1 is never below zero here, because the check on the first character has
        // already refused a leading space.
        if (c == ' ' && name[i - 1] != ' ') {
            continue;
        }
        return false;
    }
    return true;
}

// The result has 64 digits, the length BearerToken expects of a token and from which the ids below
// are cut.
std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return Hex(digest, size);
}

std::string NewToken() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("the system's random generator failed");
    }
    return Hex(bytes, sizeof bytes);
}

bool SameDigest(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Gathers the differing bits of every position, so the time taken does not tell where two
    // digests part. One differing bit anywhere leaves diff nonzero.
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

// The prefix keeps this hash apart from a plain hash of the device id. The same device must keep
// the same id, so changing the prefix or the length would part new ids from those already stored.
std::string PublicId(std::string_view device) {
    return Sha256Hex("ozrith-player:" + std::string(device)).substr(0, 16);
}

std::string RecordId(std::string_view bytes) {
    return Sha256Hex(bytes).substr(0, 32);
}

// The scheme is matched exactly, with its case and one space. What follows must be 64 lower-case
// hex digits, as NewToken makes them; anything else gives nullopt.
std::optional<std::string> BearerToken(std::string_view authorization) {
    constexpr std::string_view PREFIX = "Bearer ";
    if (authorization.substr(0, PREFIX.size()) != PREFIX) {
        return std::nullopt;
    }
    std::string token(authorization.substr(PREFIX.size()));
    if (token.size() != 64 || token.find_first_not_of("0123456789abcdef") != token.npos) {
        return std::nullopt;
    }
    return token;
}

}  // namespace server
