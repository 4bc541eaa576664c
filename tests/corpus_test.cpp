// Every archive of the test corpus (tests/corpus/), listed, tested and extracted by zsfx (the host build,
// or zsfx.exe under Wine when ZOLT_ZSFX_EXE is set) and compared with its manifest.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "support/ci.h"
#include "support/hashes.h"
#include "support/zsfx_runner.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A missing manifest gives an empty list, so archiveNames falls back to one "missing" test, which
// fails in SetUp for want of an entry.
json loadManifest() {
  std::ifstream in(corpusPath("manifest.json"));
  if (!in) return json::array();
  return json::parse(in)["archives"];
}

std::vector<std::string> archiveNames() {
  std::vector<std::string> names;
  for (const json& archive : loadManifest()) names.push_back(archive["archive"]);
  if (names.empty()) names.push_back("missing");  // one test that reports the missing corpus
  return names;
}

// gtest allows only letters, digits and underscores in names: "methods/lh5-level0.lzh" becomes
// "methods_lh5_level0_lzh".
std::string testName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class Corpus : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Without a built zsfx.exe a CI run fails, while a local run only skips.
    if (zsfxUnderWine() && !fs::exists(std::getenv("ZOLT_ZSFX_EXE"))) {
      if (runningInCi()) FAIL() << "zsfx.exe was not built: " << std::getenv("ZOLT_ZSFX_EXE");
      GTEST_SKIP() << "zsfx.exe is not built (cmake --preset windows)";
    }
    // A linear search over the manifest; if a name occurs twice, the last entry wins.
    for (const json& archive : loadManifest()) {
      if (archive["archive"] == GetParam()) entry_ = archive;
    }
    ASSERT_FALSE(entry_.is_null()) << "no entry " << GetParam() << " in " << corpusPath("manifest.json");
    archivePath_ = corpusPath(GetParam());
    expect_ = entry_["expect"];
    // One code page serves the whole archive: the last member that names one sets it.
    for (const json& member : entry_["members"]) {
      if (member.contains("ansi_codepage")) codepage_ = std::to_string(member["ansi_codepage"].get<int>());
    }
  }

  std::vector<std::string> withCodepage(std::vector<std::string> args) const {
    if (!codepage_.empty()) {
      args.push_back("--codepage");
      args.push_back(codepage_);
    }
    return args;
  }

  // unix_time comes before dos_time_utc; INT64_MIN means there is no time to check.
  static int64_t expectedTime(const json& member) {
    if (member.contains("unix_time")) return member["unix_time"].get<int64_t>();
    if (member.contains("dos_time_utc")) return member["dos_time_utc"].get<int64_t>();
    return INT64_MIN;
  }

  json entry_;
  std::string archivePath_;
  std::string expect_;
  std::string codepage_;
};

TEST_P(Corpus, ListShowsEveryMemberAsStored) {
  const ZsfxRun run = runZsfx(withCodepage({"list", zsfxPath(archivePath_), "--json"}));
  if (expect_ == "unknown-header") {
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("Unknown header"), std::string::npos) << run.err;
    return;
  }
  if (expect_ == "error") {
    // A damaged archive may list what it can, but never as whole.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(run.err.empty());
    return;
  }
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json listed = json::parse(run.out);
  const json& members = entry_["members"];
  ASSERT_EQ(listed.size(), members.size()) << run.out;
  for (size_t i = 0; i < members.size(); ++i) {
    const json& want = members[i];
    const json& got = listed[i];
    SCOPED_TRACE(want["stored_path"].get<std::string>());
    EXPECT_EQ(got["path"], want["stored_path"]);
    if (want.contains("method")) EXPECT_EQ(got["method"], want["method"]);
    if (want.contains("size")) EXPECT_EQ(got["original_size"], want["size"]);
    // A CRC is compared only when the member has one and it is right; a member without one must
    // list null.
    if (want.value("has_crc", true) && want.contains("crc16")) {
      if (want.value("crc_ok", true)) EXPECT_EQ(got["crc16"], want["crc16"]);
    }
    if (!want.value("has_crc", true)) EXPECT_TRUE(got["crc16"].is_null());
    const int64_t time = expectedTime(want);
    if (time != INT64_MIN) EXPECT_EQ(got["unix_time"].get<int64_t>(), time);
  }
}

TEST_P(Corpus, TestVerifiesOrReportsDamage) {
  // In English whatever the locale of the test run: zsfx speaks its user's language.
  const ZsfxRun run = runZsfx(withCodepage({"test", zsfxPath(archivePath_)}), {"LANG=C.UTF-8"});
  // Only "ok" and "inside" archives may pass the test command; every other expectation must exit
  // 1.
  if (expect_ == "ok" || expect_ == "inside") {
    EXPECT_EQ(run.exitCode, 0) << run.err;
  } else {
    EXPECT_EQ(run.exitCode, 1) << run.err;
  }
  if (expect_ == "crc-error") EXPECT_NE(run.err.find(" is damaged."), std::string::npos) << run.err;
}

TEST_P(Corpus, ExtractWritesExactlyTheManifest) {
  const std::string outer = makeTempDir("corpus");
  ASSERT_FALSE(outer.empty());
  const std::string dest = outer + "/dest";
  const ZsfxRun run = runZsfx(withCodepage({"extract", zsfxPath(archivePath_), "-C", zsfxPath(dest)}), {"LANG=C.UTF-8"});

  // Nothing is ever written beside the destination folder, and a run that fails leaves
  // nothing at all: the folder it created goes too.
  const bool fails = expect_ == "unknown-header" || expect_ == "error" || expect_ == "crc-error";
  std::set<std::string> outside;
  for (const auto& item : fs::directory_iterator(outer)) outside.insert(item.path().filename().string());
  // Success leaves only "dest" in the outer folder; failure leaves it empty.
  EXPECT_EQ(outside, fails ? std::set<std::string>{} : std::set<std::string>{"dest"});

  if (expect_ == "unknown-header") {
    EXPECT_EQ(run.exitCode, 1) << run.err;
  } else if (expect_ == "error") {
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(run.err.empty());
  } else if (expect_ == "crc-error") {
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(" is damaged."), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }

  // For "inside" archives the regular files found anywhere under dest must match the member count.
  if (expect_ == "inside") {
    size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(dest)) files += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, entry_["members"].size());
  }

  for (const json& member : entry_["members"]) {
    const std::string stored = member["stored_path"];
    SCOPED_TRACE(stored);
    // A member that fails its CRC is never kept: the run writes it under a temporary name
    // and removes that.
    if (member.value("not_extracted", false) || member.value("skipped", false) || !member.value("crc_ok", true)) {
      EXPECT_FALSE(fs::exists(dest + "/" + stored));
      continue;
    }
    // Members without an output path are checked only for what must not exist.
    if (!member.contains("output_path")) continue;
    const std::string path = dest + "/" + member["output_path"].get<std::string>();
    if (member.value("directory", false)) {
      EXPECT_TRUE(fs::is_directory(path));
      continue;
    }
    ASSERT_TRUE(fs::is_regular_file(path));
    const std::vector<unsigned char> bytes = readFileBytes(path);
    EXPECT_EQ(bytes.size(), member["size"].get<size_t>());
    if (member.contains("sha256")) EXPECT_EQ(sha256Hex(bytes), member["sha256"]);
    const int64_t time = expectedTime(member);
    // st_mtime is in whole seconds, compared with the manifest's Unix time.
    if (time != INT64_MIN && member.value("crc_ok", true)) {
      struct stat info;
      ASSERT_EQ(stat(path.c_str(), &info), 0);
      EXPECT_EQ(static_cast<int64_t>(info.st_mtime), time);
    }
  }
  // A failed ASSERT returns before this line, leaving the temporary folder behind.
  fs::remove_all(outer);
}

// One instance per manifest name, each named by testName.
INSTANTIATE_TEST_SUITE_P(Archives, Corpus, testing::ValuesIn(archiveNames()), testName);

}  // namespace
