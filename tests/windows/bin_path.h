// Where the programs under test lie, as a Windows program under Wine sees them.
#pragma once

#include <string>

// CMake hands us the build folder as a Unix path; Wine's drive Z: is the Unix root.
inline std::string WindowsPath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '/') c = '\\';
    if (!out.empty() && out[0] == '\\') out = "Z:" + out;
    return out;
}

// A file in the build folder, e.g. BinPath("corvane.exe").
inline std::string BinPath(const char* file) { return WindowsPath(std::string(CORVANE_BIN_DIR) + "/" + file); }
