// What every fuzzer here shares: the input read as a stream of small decisions, and a check that
// stops the run loudly so that libFuzzer keeps the input that broke a property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

    // Up to maxLength bytes of any value, zero bytes included; the length comes first.
    std::string Bytes(size_t maxLength) {
        size_t wanted = Word() % (maxLength + 1);
        std::string out;
        while (out.size() < wanted && m_left != 0) out.push_back(static_cast<char>(Byte()));
        return out;
    }
    // A text as a C string sees it: the bytes up to the first zero.
    std::string Text(size_t maxLength) {
        std::string raw = Bytes(maxLength);
        return raw.substr(0, raw.find('\0'));
    }

private:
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
