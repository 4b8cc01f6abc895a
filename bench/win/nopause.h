// The benchmark's own build of the netsh profile transfer, with its pauses taken out.
#pragma once
#include "platform/win32.h"

// Pauses the transfer asked for since they were last cleared, and their total length.
extern int g_benchPauses;
extern unsigned long g_benchPausedMs;
