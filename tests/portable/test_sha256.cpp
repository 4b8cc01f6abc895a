// The hash the saved profiles are checked with, against the test vectors FIPS 180 publishes (the
// one-block, the two-block and the million-"a" messages), the empty message, and the lengths where
// the padding spills into a second block. Fed in odd pieces too: the result may not depend on them.
#include <gtest/gtest.h>

#include <string>

#include "transfer/sha256.h"

namespace {

std::string Hex(const std::string& message, size_t piece) {
    Sha256 hash;
    for (size_t at = 0; at < message.size(); at += piece)
        hash.Add(message.data() + at, message.size() - at < piece ? message.size() - at : piece);
    unsigned char digest[SHA256_BYTES];
    hash.Finish(digest);
    char hex[SHA256_HEX_CHARS + 1];
    Sha256Hex(digest, hex);
    return hex;
}

struct Vector {
    const char* name;
    std::string message;
    const char* digest;
};

TEST(Sha256, MatchesThePublishedVectorsWhateverPiecesItIsFedIn) {
    // clang-format off
    // A table: a vector a row.
    const Vector vectors[] = {
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits", "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"one million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 bytes pad within the block, 56 spill the length into a second one, 64 fill one exactly.
        {"55 a", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"56 a", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"64 a", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    // clang-format on
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.name);
        for (size_t piece :
             {static_cast<size_t>(1), static_cast<size_t>(7), static_cast<size_t>(64), static_cast<size_t>(65536)}) {
            if (v.message.size() > 100000 && piece < 64) continue;  // a million single calls prove nothing more
            EXPECT_EQ(Hex(v.message, piece), v.digest) << "fed " << piece << " bytes at a time";
        }
    }
}

}  // namespace
