// A run of zsfx extract killed outright (SIGKILL) at each step of an upgrade: in the stage,
// in the commit, while the old files go, and during the recovery of an earlier kill. The
// next run of either version then leaves exactly that version. The kills use the test build
// zsfx-testhooks, which stops at the step that ZOLT_PAUSE_AT names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/lzh_test_archive.h"

namespace fs = std::filesystem;
using namespace lzhtest;

namespace {

// Version 1: six files in two folders. Version 2 changes every file and adds one in a new
// folder.
Bytes versionArchive(int version) {
  std::vector<Member> members;
  const char* names[] = {"app.exe", "VERSION.txt", "lib/a.dll", "lib/b.dll", "data/c.txt", "data/d.txt"};
  for (const char* name : names) {
    Member m;
    m.name = name;
    m.data = bytesOf("version " + std::to_string(version) + " of " + name);
    m.rawTime = 1600000000u + 1000u * static_cast<uint32_t>(version);
    members.push_back(m);
  }
  if (version == 2) {
    Member added;
    added.name = "plugins/new.dll";
    added.data = bytesOf("only in version 2");
    members.push_back(added);
  }
  return encodeArchive(members);
}

int runExtract(const char* program, const fs::path& archive, const fs::path& folder) {
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
    execl(program, "zsfx", "extract", archive.c_str(), "-C", folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the test build until it stops at point, then kills it; false when it never got there.
bool killAt(const std::string& point, const fs::path& archive, const fs::path& folder, const fs::path& marker) {
  fs::remove(marker);
  const pid_t child = fork();
  if (child == 0) {
    setenv("ZOLT_PAUSE_AT", point.c_str(), 1);
    setenv("ZOLT_PAUSE_FILE", marker.c_str(), 1);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
    execl(ZOLT_ZSFX_HOOKS_PATH, "zsfx-testhooks", "extract", archive.c_str(), "-C", folder.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int waited = 0; waited < 10000 && !fs::exists(marker); waited += 5) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return false;  // ended without stopping there
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool reached = fs::exists(marker);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return reached;
}

class KilledUpgrade : public testing::TestWithParam<const char*> {};

TEST_P(KilledUpgrade, TheNextRunOfEitherVersionLeavesThatVersionExactly) {
  ScratchFolder scratch;
  const fs::path v1 = scratch.path() / "v1.lzh", v2 = scratch.path() / "v2.lzh";
  writeFileBytes(v1, versionArchive(1));
  writeFileBytes(v2, versionArchive(2));
  const fs::path marker = scratch.path() / "paused";

  // What each version looks like, installed by runs nobody stopped.
  const fs::path reference = scratch.path() / "reference";
  ASSERT_EQ(runExtract(ZOLT_ZSFX_PATH, v1, reference), 0);
  const std::vector<std::string> version1 = treeSnapshot(reference);
  ASSERT_EQ(runExtract(ZOLT_ZSFX_PATH, v2, reference), 0);
  const std::vector<std::string> version2 = treeSnapshot(reference);
  ASSERT_NE(version1, version2);

  const std::string point = GetParam();
  for (const bool againVersion2 : {true, false}) {
    SCOPED_TRACE(point + (againVersion2 ? ", then version 2" : ", then version 1"));
    const fs::path app = scratch.path() / (againVersion2 ? "app2" : "app1");
    ASSERT_EQ(runExtract(ZOLT_ZSFX_PATH, v1, app), 0);
    if (point == "recovering") {
      // Killed in the commit, then killed again while the next run undoes that.
      ASSERT_TRUE(killAt("renamed-middle", v2, app, marker));
      ASSERT_TRUE(killAt("recovering", v2, app, marker));
    } else {
      ASSERT_TRUE(killAt(point, v2, app, marker)) << "the run never reached " << point;
    }
    EXPECT_EQ(runExtract(ZOLT_ZSFX_PATH, againVersion2 ? v2 : v1, app), 0);
    std::vector<std::string> expected = againVersion2 ? version2 : version1;
    if (point == "backups" && !againVersion2) {
      // Killed after its commit had finished, version 2 was installed: version 1 over it
      // keeps the file that only version 2 has. Removing it is the install record's job.
      expected.push_back("plugins/");
      expected.push_back("plugins/new.dll only in version 2 420 0");
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(treeSnapshot(app), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(AtEachStep, KilledUpgrade,
                         testing::Values("staged-first", "staged-middle", "staged-last", "commit-before-flush",
                                         "commit-after-flush", "renamed-first", "renamed-middle", "renamed-last",
                                         "backups", "recovering"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
