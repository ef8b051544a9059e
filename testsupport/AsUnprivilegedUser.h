#pragma once
// Runs a test's checks as a user without root's rights. Root may write every folder, so checks of
// what a plain user may not do need another user: under root the checks run in a forked child
// that drops to "nobody" (and its group, without supplementary groups) first, and the child's
// failures fail the test; under any other user they run in place. A child that cannot drop root
// fails the test too: it never passes by checking nothing.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ixotest {

inline void AsUnprivilegedUser(const std::function<void()>& Checks)
{
    if (::geteuid() != 0) {
        Checks();
        return;
    }
    uid_t uid = 65534;
    gid_t gid = 65534;
    char buffer[4096];
    passwd pw {};
    passwd* found = nullptr;
    if (::getpwnam_r("nobody", &pw, buffer, sizeof buffer, &found) == 0 && found) {
        uid = found->pw_uid;
        gid = found->pw_gid;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0
            || ::geteuid() == 0) {
            std::fprintf(stderr, "could not drop root for the unprivileged checks\n");
            std::fflush(stderr);
            ::_exit(3);
        }
        Checks();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    ASSERT_EQ(waited, child) << "waitpid failed";
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child died (status " << status << ")";
    const int code = WEXITSTATUS(status);
    EXPECT_EQ(code, 0) << "the checks failed as user " << uid << " (its output above)";
}

} // namespace ixotest
