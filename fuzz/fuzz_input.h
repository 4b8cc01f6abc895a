// What every fuzzer here shares: the input read as a stream of small decisions, and a check that
// stops the run loudly so that libFuzzer keeps the input that broke a property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Each read takes what it needs from the front of the input; once the input is used up every
// read gives zeros, so any input, however short, describes one complete case.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_p(data), m_left(size) {}

    uint8_t Byte() {
        if (m_left == 0) return 0;
        --m_left;
        return *m_p++;
    }
    bool Bool() { return (Byte() & 1) != 0; }
    // 0 to n - 1 (n at most 256).
    unsigned Below(unsigned n) { return n != 0 ? Byte() % n : 0; }
    unsigned Word() {
        unsigned lo = Byte();
        return lo | (static_cast<unsigned>(Byte()) << 8);
    }
    size_t Left() const { return m_left; }

    // Up to maxLength bytes of any value, zero bytes included; the length comes first. Taken in
    // one piece: a byte-by-byte copy here cost a coverage hook and a string growth per byte.
    std::string Bytes(size_t maxLength) {
        size_t taken = Take(maxLength);
        return std::string(reinterpret_cast<const char*>(m_p - taken), taken);
    }
    // A text as a C string sees it: the bytes up to the first zero (all of them are used up).
    std::string Text(size_t maxLength) {
        size_t taken = Take(maxLength);
        const char* text = reinterpret_cast<const char*>(m_p - taken);
        const void* zero = std::memchr(text, 0, taken);
        return std::string(text, zero != nullptr ? static_cast<const char*>(zero) - text : taken);
    }

private:
    // Uses up the next value's bytes: its length from the input, at most what is left.
    size_t Take(size_t maxLength) {
        size_t wanted = Word() % (maxLength + 1);
        size_t taken = wanted < m_left ? wanted : m_left;
        m_p += taken;
        m_left -= taken;
        return taken;
    }

    const uint8_t* m_p;
    size_t m_left;
};

// A property that does not hold: say which, then abort, which libFuzzer reports as a crash.
#define FUZZ_CHECK(cond)                                                                        \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);   \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)
