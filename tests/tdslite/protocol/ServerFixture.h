// The real tdslite program for DB-Library tests: a process spawned on a free
// loopback port in a temporary folder and stopped with SIGTERM, and a test
// fixture that shares one such server among a suite's tests.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "DbLibSupport.h"

namespace tdslite::testing {

namespace fs = std::filesystem;

inline constexpr char kPassword[] = "s3cret-Pw";

// A tdslite process on a free loopback port, stopped with SIGTERM.
class ServerProcess {
public:
    explicit ServerProcess(const fs::path& dataDir) {
        const fs::path pwFile = dataDir.parent_path() / (dataDir.filename().string() + ".pw");
        std::ofstream(pwFile) << kPassword << "\n";
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(TDSLITE_BINARY, TDSLITE_BINARY, "--data", dataDir.c_str(), "--port", "0", "--password-file",
                    pwFile.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1) {
            if (c == '\n') {
                if (line.rfind("listening on ", 0) == 0) {
                    address_ = line.substr(std::strlen("listening on "));
                    break;
                }
                line.clear();
            } else {
                line += c;
            }
        }
        ::close(out[0]);
    }
    ~ServerProcess() { stop(); }

    const std::string& address() const { return address_; }
    bool started() const { return !address_.empty(); }

    // SIGTERM and wait; returns the exit status (-1 when it did not exit cleanly).
    int stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }

private:
    pid_t pid_ = -1;
    std::string address_;
};

// A connection to `server` as sa (with the test password unless another is
// given); null when refused.
inline DbProcess ConnectTo(const ServerProcess& server, const std::string& password = kPassword) {
    ConnectOptions o;
    o.password = password;
    return Connect(server.address(), o);
}

inline fs::path FreshDir(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("tdslite-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

class TdsliteServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitDbLib();
        dir_ = new fs::path(FreshDir("suite"));
        server_ = new ServerProcess(*dir_ / "data");
    }
    static void TearDownTestSuite() {
        const int status = server_->stop();
        EXPECT_EQ(status, 0) << "tdslite should exit 0 after SIGTERM";
        delete server_;
        fs::remove_all(*dir_);
        delete dir_;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->started()) << "tdslite did not start (" << TDSLITE_BINARY << ")";
        ClearMessages();
    }
    static DbProcess connect(const std::string& password = kPassword) { return ConnectTo(*server_, password); }
    // Runs a batch that must succeed.
    static BatchResult exec(DBPROCESS* p, const std::string& sql) {
        auto r = RunBatch(p, sql);
        EXPECT_TRUE(r.ok) << "batch failed: " << sql << LastMessage();
        return r;
    }
    // The first column of the first row of the last result set.
    static std::string scalar(DBPROCESS* p, const std::string& sql) {
        const auto r = exec(p, sql);
        for (auto it = r.sets.rbegin(); it != r.sets.rend(); ++it)
            if (!it->rows.empty()) return it->rows[0][0];
        return "<no rows>";
    }
    static std::string LastMessage() {
        const auto m = Messages();
        return m.empty() ? std::string() : " (server: " + std::to_string(m.back().number) + " " + m.back().text + ")";
    }

    static inline fs::path* dir_ = nullptr;
    static inline ServerProcess* server_ = nullptr;
};


inline bool HasMessage(int number) {
    for (const auto& m : Messages())
        if (m.number == number) return true;
    return false;
}

}  // namespace tdslite::testing
