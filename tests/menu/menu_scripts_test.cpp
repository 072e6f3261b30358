// The menu through the real keys of korin-headless: each script under tests/menu/scripts holds its
// expectations as comments. "#expect TEXT": a dump line starts with TEXT. "#given-save I=V ...": the
// save file holds word I = V before the run. "#save I=V ...": the save file written holds them after.
#include "app/save.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct Expectations {
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> givenSave, save;
};

std::vector<std::pair<int, int>> words(std::istringstream& in) {
    std::vector<std::pair<int, int>> out;
    std::string item;
    while (in >> item) {
        size_t eq = item.find('=');
        if (eq == std::string::npos) continue;
        out.push_back({std::atoi(item.substr(0, eq).c_str()), std::atoi(item.substr(eq + 1).c_str())});
    }
    return out;
}

Expectations readExpectations(const std::string& script) {
    Expectations e;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("#expect ", 0) == 0) e.lines.push_back(line.substr(8));
        std::istringstream rest(
            line.substr(line.find(' ') == std::string::npos ? line.size() : line.find(' ')));
        if (line.rfind("#given-save ", 0) == 0) e.givenSave = words(rest);
        if (line.rfind("#save ", 0) == 0) e.save = words(rest);
    }
    return e;
}

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int32_t wordOf(const std::string& bytes, int index) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + size_t(index) * 4, 4);
    return v;
}

std::string runScript(const std::string& scriptPath) {
    std::string cmd = buildDir() + "/korin-headless --dir run --script " + scriptPath + " --archive " +
                      buildDir() + "/tpabj.dat 2>stderr.txt";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readAll("stderr.txt");
    return out;
}

class MenuScript : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(MenuScript, RunsAsExpected) {
    TempWorkDir dir;
    std::string script = sourceDir() + "/tests/menu/scripts/" + GetParam() + ".txt";
    Expectations e = readExpectations(readAll(script));
    ASSERT_FALSE(e.lines.empty()) << script;
    if (!e.givenSave.empty()) {
        SaveData save = defaultSave();
        for (auto [index, value] : e.givenSave)
            saveWord(save, index) = value;
        std::filesystem::create_directories("run");
        std::filesystem::current_path("run");
        storeSave(save);
        std::filesystem::current_path("..");
    }
    std::string out = "\n" + runScript(script);
    for (const std::string& want : e.lines)
        EXPECT_NE(out.find("\n" + want), std::string::npos) << want << "\n" << out;
    if (!e.save.empty()) {
        std::string bytes = readAll("run/KorinSave.dat");
        ASSERT_EQ(bytes.size(), sizeof(SaveData));
        for (auto [index, value] : e.save)
            EXPECT_EQ(wordOf(bytes, index), value) << "word " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, MenuScript,
                         ::testing::Values("title_timing", "repeat_and_decide", "key_capture",
                                           "set_and_time_attack", "sound_test"));
