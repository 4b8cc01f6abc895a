// SHA-256 of a byte stream, our own small implementation: the platform's CryptoAPI has no SHA-256
// on Windows XP SP2, and the tool takes no third-party code. The saved profiles are checked with it
// before a restore hands any of them to netsh.
#pragma once
#include <cstddef>
#include <cstdint>

enum { SHA256_BYTES = 32, SHA256_HEX_CHARS = 64 };

class Sha256 {
public:
    Sha256();
    void Add(const void* bytes, size_t length);
    // Ends the hash; the object is spent afterwards.
    void Finish(unsigned char (&digest)[SHA256_BYTES]);

private:
    void Block(const unsigned char* block);
    uint32_t m_state[8];
    unsigned char m_pending[64];
    size_t m_pendingLength;
    uint64_t m_totalBytes;
};

// The digest as 64 lower-case hex digits and a terminator.
void Sha256Hex(const unsigned char (&digest)[SHA256_BYTES], char (&hex)[SHA256_HEX_CHARS + 1]);
