// Shared by every test program: a fresh temporary working directory per test.
#pragma once
#include <string>

// Creates a temporary folder, makes it the working directory and removes it again on destruction.
struct TempWorkDir {
    TempWorkDir();
    ~TempWorkDir();
    std::string path;
    std::string previous;
};

// Writes a file relative to the working directory.
void writeTextFile(const std::string& path, const std::string& content);
// The whole file; empty when it cannot be read.
std::string readTextFile(const std::string& path);
// The build folder's archive and run folder.
std::string buildDir();
std::string sourceDir();
