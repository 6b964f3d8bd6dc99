// Who a request speaks for: the game's device ids, display names, device tokens, and the ids the
// boards show in place of a device id.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

constexpr size_t NAME_MAX_CHARACTERS = 16;

// The game makes its device id as 32 lower-case hex digits.
bool ValidDevice(std::string_view device);
// A display name: 1 to 16 characters of letters, digits, spaces and - _ . ', starting and ending
// with a letter or digit, no two spaces together. Names travel in JSON, so quotes and angle
// brackets could do no harm there, but a name is also drawn in the game's own text and kept to
// what its fonts have.
bool ValidName(std::string_view name);

// Hex SHA-256.
std::string Sha256Hex(std::string_view bytes);
// 32 random bytes from the system's generator, as hex. Throws when the generator fails.
std::string NewToken();
// The token as stored: only its hash.
inline std::string TokenHash(std::string_view token) {
    return Sha256Hex(token);
}
// Compares two equal-length hex digests without stopping at the first difference.
bool SameDigest(std::string_view a, std::string_view b);
// The id a board shows for a device: 16 hex digits of a hash, so that the device id itself (which
// the game also gives its other services) is never published.
std::string PublicId(std::string_view device);
// A record's id: 32 hex digits of its bytes' hash, the same for the same game.
std::string RecordId(std::string_view bytes);

// "Bearer TOKEN" → TOKEN.
std::optional<std::string> BearerToken(std::string_view authorization);

}  // namespace server
