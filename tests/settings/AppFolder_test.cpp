/*
 * Checks where the per-user settings file is placed and when that folder is seeded. Each test
 * rebuilds a scratch program folder and config base, resets the folder state with a command line
 * through Reset, then asks SettingsFile for a load path or a save path. Loading seeds a newly
 * created user folder from the program folder, while saving only creates the folder. Command-line
 * switches override the folder and the file name.
 */
#include "settings/AppFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using rtl::String;

// Converts a path to the program's String through p.string() and UTF-8 decoding, so expected paths
// compare in the form the settings code returns.
String U(const fs::path& p) { return rtl::Utf8ToString(p.string()); }

// A program folder holding a default qvrn.ini and a per-user base folder, both fresh.
struct AppFolder : ::testing::Test {
  // Besides the seed file, a dot-named file and a directory whose name ends in .ini are made, so
  // the seeding tests can show that only plain visible files are copied.
  void SetUp() override {
    program = root / "prog";
    config = root / "config";
    fs::create_directories(program);
    fs::create_directories(config);
    std::ofstream(program / "qvrn.ini") << "Rows=5\r\n";
    std::ofstream(program / ".hidden.ini") << "x";
    fs::create_directories(program / "dir.ini");
  }
  // Hands the test's arguments and both scratch folders to ResetAppFolderState, so each call
  // starts from a fresh command line and folder state.
  void Reset(const std::vector<String>& args) { ResetAppFolderState(args, U(program), U(config)); }
  // A load passes qvrn.ini as the list of files to seed the user folder with. A save passes an
  // empty list, so the folder is created but nothing is copied into it.
  String SettingsFile(bool forLoad) {
    return GetAppSettingsFile(u"qvrn.ini",
                              GetAppSettingsFolder(u"Quorvane", forLoad ? u"qvrn.ini" : u""));
  }
  test_support::ScratchDir root;
  fs::path program;
  fs::path config;
};

TEST_F(AppFolder, FirstLoadCreatesAndSeedsTheUserFolder) {
  Reset({});
  // With no switches the file lies under config/Quorvane, and the first load copies the program
  // folder's qvrn.ini there byte for byte.
  EXPECT_EQ(SettingsFile(true), U(config / "Quorvane" / "qvrn.ini"));
  std::ifstream copy(config / "Quorvane" / "qvrn.ini");
  std::string content((std::istreambuf_iterator<char>(copy)), {});
  EXPECT_EQ(content, "Rows=5\r\n");
}

TEST_F(AppFolder, SeedingOnlyWhenTheFolderIsCreatedAndOnlyPlainVisibleFiles) {
  Reset({});
  // The seed list is split at semicolons with blanks trimmed. The empty entry and the absent
  // missing.txt do not stop the call, and the wildcard matches qvrn.ini but neither the hidden
  // file nor the dir.ini directory.
  EXPECT_EQ(GetAppSettingsFolder(u"Quorvane", u" *.ini ; ;missing.txt"), U(config / "Quorvane"));
  EXPECT_TRUE(fs::exists(config / "Quorvane" / "qvrn.ini"));
  EXPECT_FALSE(fs::exists(config / "Quorvane" / ".hidden.ini"));
  EXPECT_FALSE(fs::exists(config / "Quorvane" / "dir.ini"));

  // A settings file deleted later is not brought back.
  fs::remove(config / "Quorvane" / "qvrn.ini");
  // The folder already exists now, so this load seeds nothing, yet the path is still returned.
  EXPECT_EQ(SettingsFile(true), U(config / "Quorvane" / "qvrn.ini"));
  EXPECT_FALSE(fs::exists(config / "Quorvane" / "qvrn.ini"));
}

TEST_F(AppFolder, AFirstSaveCreatesTheFolderWithoutCopying) {
  Reset({});
  // A save asks for no seed files, so the folder is made and stays empty.
  EXPECT_EQ(SettingsFile(false), U(config / "Quorvane" / "qvrn.ini"));
  EXPECT_TRUE(fs::is_directory(config / "Quorvane"));
  EXPECT_FALSE(fs::exists(config / "Quorvane" / "qvrn.ini"));
}

TEST_F(AppFolder, SwitchesChooseFolderAndFile) {
  const String prog = U(program);
  const String given = U(root / "given");
  // 300 units long, so the cut to 260 units in the last case is visible.
  const String longName(300, u'x');
  struct Case {
    const char* what;
    std::vector<String> args;
    String expected;
  } cases[] = {
      {"program folder", {u"-appsettingsdir"}, prog + u"/qvrn.ini"},
      {"given folder, not created", {u"-settingsdir", given}, given + u"/qvrn.ini"},
      {"bare config name beside the program", {u"-config", u"my.ini"}, prog + u"/my.ini"},
      {"absolute config name", {u"-config", u"/etc/q/my.ini"}, u"/etc/q/my.ini"},
      {"folder then name", {u"-settingsdir", given, u"-config", u"a.ini"}, given + u"/a.ini"},
      {"name then folder", {u"-config", u"a.ini", u"-settingsdir", given}, given + u"/a.ini"},
      {"last of the two folder switches wins",
       {u"-settingsdir", given, u"-appsettingsdir"},
       prog + u"/qvrn.ini"},
      {"dangling -settingsdir is ignored",
       {u"x", u"-settingsdir"},
       U(config / "Quorvane" / "qvrn.ini")},
      {"other case is not a switch", {u"-SettingsDir", given}, U(config / "Quorvane" / "qvrn.ini")},
      {"empty folder gives a relative name", {u"-settingsdir", u""}, u"qvrn.ini"},
      {"a value is taken verbatim", {u"-config", u"-appsettingsdir"}, prog + u"/-appsettingsdir"},
      {"long value cut to 260 units",
       {u"-config", longName},
       prog + u"/" + longName.substr(0, 260)},
  };
  // Reset runs before each case, so one case's switches never leak into the next. A switch that is
  // unrecognized or missing its value falls back to the default config folder.
  for (const Case& c : cases) {
    Reset(c.args);
    EXPECT_EQ(SettingsFile(true), c.expected) << c.what;
  }
  // No case creates the folder named by -settingsdir, not even on a load.
  EXPECT_FALSE(fs::exists(root / "given"));
}

TEST_F(AppFolder, CommandLineIsReadOnce) {
  Reset({u"-appsettingsdir"});
  EXPECT_EQ(SettingsFile(true), U(program / "qvrn.ini"));
  // Setting a new command line after the first lookup has no effect, and the result stays in the
  // program folder.
  SetAppCommandLine(3, std::vector<const char*>{"qvrn", "-config", "/x.ini"}.data());
  EXPECT_EQ(SettingsFile(true), U(program / "qvrn.ini"));
}

}  // namespace
