// Shared by the archive tests: sample folders, byte helpers and a fixture that resets the archive.
#pragma once
#include "platform/archive.h"
#include "platform/archive_pack.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;
using NamedFiles = std::vector<std::pair<std::string, Bytes>>;

inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes allByteValues() {
    Bytes b;
    for (int round = 0; round < 3; ++round)
        for (int v = 0; v < 256; ++v)
            b.push_back(static_cast<uint8_t>(round == 1 ? 255 - v : v));
    return b;
}

// Deterministic noise that deflate cannot shrink.
inline Bytes noise(size_t size, uint32_t seed) {
    Bytes b(size);
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFolder(const std::string& dir, const NamedFiles& files) {
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : files)
        writeBytes(dir + "/" + name, bytes);
}

// What the game's assets look like in kind: binary with every byte value, an empty file, a large
// incompressible file and a text stage file. Sorted by name, as the archive lists them.
inline NamedFiles sampleFiles() {
    return {
        {"all_bytes.bin", allByteValues()},
        {"big.bin", noise(1 << 20, 7)},
        {"empty.txt", {}},
        {"stage0.stg", bytesOf("BBBBBBBB\r\nB s   GB\r\nBBBBBBBB\r\n")},
    };
}

inline std::string gamePath(const std::string& name) {
    return "tpabj\\" + name;
}

// Every test starts in a fresh working directory with the default key and archive path.
class ArchiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setArchiveKey(nullptr);
        setArchivePath(nullptr);
    }
    void TearDown() override {
        closeArchive();
        setArchiveKey(nullptr);
        setArchivePath(nullptr);
    }
    void packSample(const NamedFiles& files, const char* out = "tpabj.dat", const char* key = nullptr) {
        writeFolder("src", files);
        std::string error;
        ASSERT_TRUE(packArchive("src", out, key ? key : defaultArchiveKey(), error)) << error;
    }
    TempWorkDir work;
};
