// Shared by the fault tests: a child process for what must not touch the test process (a private
// mount namespace, a file size limit, a crash), small file helpers, and korin-headless runs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Exit codes a child reports with.
constexpr int ChildOk = 0;
constexpr int ChildSkipped = 77; // what the test needs cannot be had here (no mount rights ...)
constexpr int ChildCrashed = 99; // stands for a crash at a chosen point

// Runs fn in a forked child and returns its exit code (128 + signal when a signal ended it).
// The child leaves through _exit, so it runs no exit handlers of the test process.
int inChild(const std::function<int()>& fn);

// In a child only: a private mount namespace, so that mounts made now vanish with the child.
bool privateMounts();
// A tmpfs of `bytes` bytes over the folder (in a private namespace), which becomes the working directory.
bool mountTmpfs(const std::string& folder, long bytes);
// The folder again, read-only, as the working directory: writes fail with EROFS, also for root.
bool remountReadOnly(const std::string& folder);

std::vector<uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Fills the file system of the folder up to the last byte; true when it is full.
bool fillUp(const std::string& folder);
// Files of the folder whose names start with the prefix.
std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix);

struct HeadlessRun {
    int exitCode;
    std::string out, err;
};
// Runs build/korin-headless in folder `dir` with the script text, the archive and extra environment
// ("NAME=value" entries).
HeadlessRun runHeadless(const std::string& dir, const std::string& script, const std::string& archive,
                        const std::vector<std::string>& environment = {});
