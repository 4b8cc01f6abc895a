// The growable name list: the fixed store first, the heap only past it.
#include "transfer/name_list.h"

#include <cstdlib>
#include <cstring>

#include "platform/wide_text.h"

NameList::~NameList() {
    // Until the list outgrows it, `chars` points into the list itself, which must not be freed.
    if (chars != fixed) std::free(chars);
}

bool AppendName(NameList& list, const wchar_t* name) {
    size_t length = WideLength(name) + 1;
    // `used` never exceeds `capacity`, so the subtraction cannot wrap.
    if (list.capacity - list.used < length) {
        size_t capacity = list.capacity * 2;
        while (capacity - list.used < length) capacity *= 2;
        bool onHeap = list.chars != list.fixed;
        // Growth may move the names, so pointers taken from NextName before it no longer hold.
        // When realloc fails the old block stays valid and `chars` still points to it.
        void* grown =
            onHeap ? std::realloc(list.chars, capacity * sizeof(wchar_t)) : std::malloc(capacity * sizeof(wchar_t));
        if (grown == nullptr) return false;
        if (!onHeap) std::memcpy(grown, list.fixed, list.used * sizeof(wchar_t));
        list.chars = static_cast<wchar_t*>(grown);
        list.capacity = capacity;
    }
    std::memcpy(list.chars + list.used, name, length * sizeof(wchar_t));
    list.used += length;
    ++list.count;
    return true;
}
