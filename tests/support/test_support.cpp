/*
 * Gives each test a fresh temporary folder as its working directory, with whole-file text helpers,
 * so relative paths written by a test land in that folder and vanish with it.
 */
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

TempWorkDir::TempWorkDir() {
    char tmpl[] = "/tmp/korin-test-XXXXXX";
    path = mkdtemp(tmpl);
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
}

TempWorkDir::~TempWorkDir() {
    // Leaving the folder first keeps the process out of a directory that is about to be removed.
    // File errors go to ec, since throwing from a destructor would end the program.
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void writeTextFile(const std::string& path, const std::string& content) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

std::string readTextFile(const std::string& path) {
    std::string content;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return content;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        content.append(buffer, n);
    std::fclose(f);
    return content;
}

std::string buildDir() {
    return KORIN_BUILD_DIR;
}
std::string sourceDir() {
    return KORIN_SOURCE_DIR;
}
