#include "tools/zsfx/settings_check.h"

#include <set>

#include "core/member_kind.h"
#include "core/member_walk.h"
#include "pack/quoted_path.h"
#include "platform/platform.h"
#include "tools/zsfx/commands.h"
#include "tools/zsfx/name_clash.h"
#include "tools/zsfx/text.h"

namespace {

int refuse(const std::string& reason, int status, bool force) {
  if (force) {
    printErr("zsfx: warning: " + reason + "; written anyway (--force)\n");
    return EXIT_OK;
  }
  printErr("zsfx: " + reason + "; nothing written (--force writes it anyway)\n");
  return status;
}

// The file a setting's path names below the destination folder, in the form of
// windowsNameKey; empty when it names none. The stub opens the path as it is written, so the
// name rules do not apply; Windows takes "/" and "\" alike, passes over empty and "." parts
// and goes back one part for "..".
std::u16string settingKey(const std::u16string& value) {
  std::u16string key, part;
  for (size_t i = 0; i <= value.size(); ++i) {
    const char16_t c = i < value.size() ? value[i] : u'/';
    if (c != u'/' && c != u'\\') {
      part += windowsUpperCase(c);
      continue;
    }
    if (part == u"..") {
      if (key.empty()) return {};  // out of the destination folder
      const size_t slash = key.rfind(u'/');
      key.erase(slash == std::u16string::npos ? 0 : slash);
    } else if (!part.empty() && part != u".") {
      key += (key.empty() ? u"" : u"/") + part;
    }
    part.clear();
  }
  return key;
}

bool namesFile(const std::set<std::u16string>& files, const std::u16string& path) {
  const std::u16string key = settingKey(path);
  return !key.empty() && files.count(key) > 0;
}

// Checks the path of --run or --shortcut-target; an empty one asks for nothing.
int checkMemberSetting(const char* option, const std::u16string& value, const std::set<std::u16string>& files,
                       bool force) {
  if (value.empty()) return EXIT_OK;
  const std::string named = std::string(option) + " " + inQuotes(value);
  const std::string relative =
      " the destination folder in front of it; give the path of a file of the archive, relative to that folder";
  if (value[0] == u'%') {
    return refuse(named + " starts with \"%\", but the stub expands no variables and puts" + relative,
                  EXIT_MEMBER_FAILED, force);
  }
  if (value[0] == u'/' || value[0] == u'\\' || (value.size() > 1 && value[1] == u':')) {
    return refuse(named + " is an absolute path, but the stub always puts" + relative, EXIT_MEMBER_FAILED, force);
  }
  if (namesFile(files, value)) return EXIT_OK;
  // "app.exe --flag" or "\"My App.exe\" /S": a program and its parameters.
  std::u16string program;
  if (value[0] == u'"') {
    program = value.substr(1, value.find(u'"', 1) - 1);
  } else {
    size_t space = value.find(u' ');
    while (space != std::u16string::npos && !namesFile(files, value.substr(0, space))) {
      space = value.find(u' ', space + 1);
    }
    if (space != std::u16string::npos) program = value.substr(0, space);
  }
  if (namesFile(files, program)) {
    return refuse(named + " is no file of the archive, but " + inQuotes(program) +
                      " is: the setting takes a path without parameters", EXIT_MEMBER_FAILED, force);
  }
  return refuse(named + " names no file of the archive (compared as Windows compares names): it would fail on " +
                    "every install", EXIT_MEMBER_FAILED, force);
}

// The first character of a destination that Windows refuses in a path, or 0: < > " | ? * and
// the control characters anywhere, ":" anywhere but right after a drive letter at the start.
char16_t refusedInPath(const std::u16string& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    const bool driveColon = i == 1 && ((path[0] | 0x20) >= u'a' && (path[0] | 0x20) <= u'z');
    const bool refused = c < 0x20 || std::u16string_view(u"<>\"|?*").find(c) != std::u16string_view::npos;
    if (refused || (c == u':' && !driveColon)) return c;
  }
  return 0;
}

}  // namespace

std::vector<std::u16string> fileMembersOf(SfxApp& app) {
  std::vector<std::u16string> files;
  LzhHeader header;
  forEachMember(
      app, header,
      [&](const LzhHeader& member) {
        if (classifyMember(member).kind == MemberKind::file) files.emplace_back(member.path.c_str());
        return true;
      },
      HeaderRejections::quiet);
  return files;
}

int checkSettings(const SettingsBlockSpec& settings, const std::vector<std::u16string>& fileMembers, bool force) {
  if (!settings.present) return EXIT_OK;
  int status = EXIT_OK;
  if (settings.destination.empty()) {
    printErr("zsfx: warning: --dest is empty: the file extracts into the folder it is started from\n");
  } else if (const char16_t c = refusedInPath(settings.destination); c != 0) {
    const std::string shown = c < 0x20 ? "control character " + std::to_string(c) : inQuotes(std::u16string(1, c));
    status = refuse("--dest " + inQuotes(settings.destination) + " holds " + shown +
                        ", which Windows does not allow in a folder path: no install could create it",
                    EXIT_USAGE, force);
  }
  std::set<std::u16string> files;
  for (const std::u16string& path : fileMembers) files.insert(windowsNameKey(path));
  for (const auto& [option, value] : {std::pair{"--shortcut-target", &settings.shortcutTarget},
                                      std::pair{"--run", &settings.programToRun}}) {
    const int verdict = checkMemberSetting(option, *value, files, force);
    if (status == EXIT_OK) status = verdict;
  }
  return status;
}
