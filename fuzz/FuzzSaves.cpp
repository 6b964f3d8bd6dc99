// libFuzzer target for the two save files: any bytes are read as save.dat and as session.dat;
// whatever is accepted is written again, and the rewrite must read back equal and be stable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "persistence/SaveCodec.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "save round trip broken: %s\n", what);
        std::abort();
    }
}

template <typename T, typename Decode, typename Encode>
void RoundTrip(std::span<const uint8_t> bytes, Decode decode, Encode encode) {
    const DecodeResult<T> first = decode(bytes);
    Check(first.Ok() == first.Error.empty(), "a result is either a value or an error");
    if (!first.Ok()) {
        return;
    }
    const std::vector<uint8_t> written = encode(*first.Value);
    const DecodeResult<T> second = decode(written);
    Check(second.Ok(), "the rewrite is refused");
    Check(*second.Value == *first.Value, "the rewrite reads back different");
    Check(encode(*second.Value) == written, "the rewrite is not stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    RoundTrip<SaveData>(bytes, DecodeSaveData, EncodeSaveData);
    RoundTrip<SessionData>(bytes, DecodeSessionData, [](const SessionData& session) {
        // The game only resumes what passes, so the check must never misbehave either.
        const std::string verdict = ValidateSessionData(session);
        Check(verdict.size() < 4096, "validation text is bounded");
        return EncodeSessionData(session);
    });
    return 0;
}
