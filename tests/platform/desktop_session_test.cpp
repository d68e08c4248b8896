// The test programs pass where developers run them: in a desktop session, whose message buses SDL
// would connect to when a subsystem starts. A private bus of the test's own stands for the
// session's, the system's and the user bus under XDG_RUNTIME_DIR at once, so that a machine
// without a desktop shows the case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_dir.h"
#include "tst_hangguard.h"
#include "tst_spawn.h"

extern char** environ;

namespace
{

// A message bus of its own in _dir ("<_dir>/bus"), as a desktop session runs one, from its start
// until the object goes.
class TST_PrivateBus
{
public:
    explicit TST_PrivateBus(const TST_TempDir& _dir) : m_path(_dir.Path() + "/bus")
    {
        int ends[2] = {-1, -1};
        if (pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe: " << strerror(errno);
            return;
        }
        // The daemon writes its address to this descriptor once it listens.
        const int number = ends[1] == 3 ? 4 : 3;
        const std::string address = "--address=unix:path=" + m_path;
        const std::string print = "--print-address=" + std::to_string(number);
        const char* const argv[] = {"dbus-daemon", "--session", "--nofork", address.c_str(), print.c_str(), nullptr};
        const std::string said = _dir.Path() + "/dbus-daemon.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], number);
        posix_spawn_file_actions_addopen(&actions, 1, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (spawned != 0) {
            m_pid = -1;
            ADD_FAILURE() << "dbus-daemon could not be started: " << strerror(spawned);
        } else {
            const TST_HangGuard guard(60);
            char part[256];
            ssize_t read = 0;
            while (m_address.find('\n') == std::string::npos && (read = ::read(ends[0], part, sizeof(part))) > 0)
                m_address.append(part, (size_t)read);
        }
        close(ends[0]);
        if (m_address.find('\n') == std::string::npos)
            ADD_FAILURE() << "dbus-daemon gave no address; it said:\n" << _dir.Read("dbus-daemon.txt");
    }
    ~TST_PrivateBus()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    TST_PrivateBus(const TST_PrivateBus&) = delete;
    TST_PrivateBus& operator=(const TST_PrivateBus&) = delete;

    const std::string& Path() const { return m_path; }

    // Whether a client reaches the bus: it listens on its socket.
    bool Answers() const
    {
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where = {};
        where.sun_family = AF_UNIX;
        strncpy(where.sun_path, m_path.c_str(), sizeof(where.sun_path) - 1);
        const bool reached = client >= 0 && connect(client, (const sockaddr*)&where, sizeof(where)) == 0;
        if (client >= 0)
            close(client);
        return reached;
    }

private:
    std::string m_path;
    std::string m_address;
    pid_t m_pid = -1;
};

// This environment with _set ("NAME=value" each) in place of what it says of those names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& _set)
{
    std::vector<std::string> result = _set;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        bool replaced = false;
        for (const std::string& set : _set)
            replaced = replaced || entry.compare(0, set.find('=') + 1, set, 0, set.find('=') + 1) == 0;
        if (!replaced)
            result.push_back(entry);
    }
    return result;
}

}  // namespace

// The whole of this test program but this test runs, and passes, with the session's bus, the
// system's bus and the user bus all reachable: the test main keeps its programs off them, so that
// no connection SDL would keep from a subsystem's start to SDL_Quit is left open by a test.
TEST(DesktopSessionTest, TheTestsPassWithTheSessionsMessageBusesReachable)
{
    if (!TST_OnPath("dbus-daemon"))
        GTEST_SKIP() << "no dbus-daemon on the PATH: tools/setup.sh installs it (package dbus-daemon)";
    const std::string here = std::filesystem::current_path().string();
    TST_TempDir dir;  // a folder only this user may enter, as XDG_RUNTIME_DIR is
    const TST_PrivateBus bus(dir);
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_TRUE(bus.Answers());

    const std::string address = "unix:path=" + bus.Path();
    const std::vector<std::string> environment = EnvironmentWith(
        {"DBUS_SESSION_BUS_ADDRESS=" + address, "DBUS_SYSTEM_BUS_ADDRESS=" + address, "XDG_RUNTIME_DIR=" + dir.Path()});
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    const std::string output = dir.Path() + "/tests.txt";
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_LE(0, file);
    const char* const argv[] = {"/proc/self/exe", "--gtest_filter=-DesktopSessionTest.*", "--gtest_shuffle=0",
                                "--gtest_repeat=1", nullptr};
    pid_t tests = -1;
    const int spawned = TST_SpawnAsFromATerminal(&tests, here, argv, env.data(), file, file);
    close(file);
    ASSERT_EQ(0, spawned) << strerror(spawned);
    int status = 0;
    pid_t ended = -1;
    {
        const TST_HangGuard guard(600);
        ended = waitpid(tests, &status, 0);
    }
    if (ended != tests) {
        kill(tests, SIGKILL);
        waitpid(tests, nullptr, 0);
        FAIL() << "the tests had not ended after 600 s";
    }
    const std::string said = dir.Read("tests.txt");
    std::string failures;
    for (size_t start = 0; start < said.size();) {
        const size_t end = said.find('\n', start);
        const std::string line = said.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.find("FAILED") != std::string::npos || line.find("  after:") != std::string::npos ||
            line.find("  before:") != std::string::npos)
            failures += line + "\n";
        start = end == std::string::npos ? said.size() : end + 1;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << failures;
    EXPECT_NE(std::string::npos, said.find("[  PASSED  ]"));
}
