// A private sandbox for the DOS run-time tests: drives C and D and the host's TMP, HOME and XDG
// folders all inside one temporary folder, and the host working folder in C:\work.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

class DosSandbox : public ::testing::Test {
protected:
    std::string top;   // the temporary folder
    std::string c, d;  // host folders of drives C and D

    void SetUp() override;
    void TearDown() override;

    // Set or (value nullptr) unset a variable for this test; restored afterwards.
    void env(const char *name, const char *value);
    // Host file below top with the given bytes (folders made as needed); returns its path.
    std::string put(const std::string &rel, const std::string &bytes = "");
    std::string mkdirs(const std::string &rel);
    static std::string slurp(const std::string &hostpath);
    static bool exists(const std::string &hostpath);

private:
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved_;
    std::string old_cwd_;
};
