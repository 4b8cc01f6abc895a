// The small text records the netsh road keeps beside the exports (the order of the profiles, the
// set of files a backup saved): read and written a line at a time through one fixed buffer, so
// that a record of any length is read without taking anything from the heap.
#pragma once
#include "platform/handles.h"
#include "platform/text_file.h"

// A name of at most 259 UTF-16 units is at most 777 bytes of UTF-8; with a mark, a hash, two tabs
// and CR LF a line fits in 1024.
enum { RECORD_LINE_BYTES = 1024 };
