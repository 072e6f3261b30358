/*
 * Runs test code under broken or full storage and collects what it did. A forked child can detach
 * its mounts from the rest of the system, then put a small or read-only filesystem over a folder
 * and fill it. The detaching must come first, or the later mounts would act on the caller's own
 * mount namespace. Byte-exact file helpers and a shell-run headless program with captured output
 * complete the set.
 */
#include "fault_support.h"

#include "test_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

int inChild(const std::function<int()>& fn) {
    // Output still buffered here would be copied by the fork and could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    // _exit skips exit handlers and stdio flushing, so fn must flush what it prints. Only the low
    // 8 bits of its result survive: 256 arrives as 0.
    if (pid == 0) _exit(fn());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Death by signal follows the shell's convention: SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool privateMounts() {
    // A new namespace can still share mount events with the old one; making the whole tree private
    // stops them from spreading.
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool mountTmpfs(const std::string& folder, long bytes) {
    std::string options = "size=" + std::to_string(bytes);
    // The working directory is entered again, or it would stay the folder under the mount.
    return mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0 &&
           chdir(folder.c_str()) == 0;
}

bool remountReadOnly(const std::string& folder) {
    // The bind makes the folder a mount of its own, so the read-only remount affects it alone.
    // Entering it again leaves the writable view underneath.
    return mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0 &&
           chdir(folder.c_str()) == 0;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool fillUp(const std::string& folder) {
    int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    char block[512] = {};
    for (;;) {
        ssize_t n = write(fd, block, sizeof block);
        // A full disk is the goal, so ENOSPC means success; the filler stays behind to hold the
        // space.
        if (n < 0 && errno == ENOSPC) break;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n < ssize_t(sizeof block)) {
            // The last partial block: the next write meets the full disk.
            continue;
        }
    }
    close(fd);
    return true;
}

std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string n = e.path().filename().string();
        if (n.rfind(prefix, 0) == 0) names.push_back(n);
    }
    return names;
}

HeadlessRun runHeadless(const std::string& dir, const std::string& script, const std::string& archive,
                        const std::vector<std::string>& environment) {
    fs::create_directories(dir);
    // Script and logs lie beside the run folder, not in it: "run" gives "run.out".
    std::string scriptPath = fs::absolute(dir + ".script.txt").string();
    writeTextFile(scriptPath, script);
    std::string env;
    for (const std::string& e : environment)
        env += e + " ";
    std::string outPath = fs::absolute(dir + ".out").string(), errPath = fs::absolute(dir + ".err").string();
    std::string cmd = env + "'" + buildDir() + "/korin-headless' --dir '" + dir + "' --script '" +
                      scriptPath + "'" + (archive.empty() ? "" : " --archive '" + archive + "'") + " >'" +
                      outPath + "' 2>'" + errPath + "'";
    int status = std::system(cmd.c_str());
    HeadlessRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, {}};
    std::vector<uint8_t> out = readBytes(outPath), err = readBytes(errPath);
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}
