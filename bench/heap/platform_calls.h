// What the wrapped seam reports about itself.
#pragma once

// Callbacks into the tool that the wrapper could not guard (a timer procedure, an unexpected
// function from GetProcAddress). Non-zero means the count cannot be trusted.
int UnguardedCallbacks();
