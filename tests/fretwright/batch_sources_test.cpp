/*
 * Checks how the arguments of a batch become a list of items, each with an input and either an
 * output path or an error. collect_sources takes files, folders to walk, or "-" for a list read
 * from a stream, and its options give the output suffix and the list's separator. Tests with
 * relative paths change the working folder through InFolder, declared after the ScratchFolder so
 * that the old folder is restored before the scratch one is removed.
 */
#include "fretwright/batch_sources.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "tests/fretwright/batch_test_support.h"

namespace fretwright::batch {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

// Input (relative to the scratch folder) -> output, or "!" + error.
std::map<std::string, std::string> mapping(const std::vector<BatchItem>& items, const fs::path& base) {
  // Keyed by input, so two items with the same input would show up as one; the test of repeated
  // names looks at the list itself instead.
  std::map<std::string, std::string> out;
  for (const BatchItem& item : items) {
    const std::string input =
        item.input.is_absolute() ? item.input.lexically_relative(base).string() : item.input.string();
    out[input] = item.error.empty() ? item.output.string() : "!" + item.error;
    // An item with an error has no output to check; any other output must stay below the output
    // folder.
    if (item.error.empty()) {
      EXPECT_TRUE(stays_inside(item.output)) << item.output;
    }
  }
  return out;
}

// Changes the working folder for one test.
class InFolder {
 public:
  // The old folder is saved in the initialiser, before the body changes it, so the destructor can
  // go back.
  explicit InFolder(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST(BatchSources, FoldersAreWalkedForMidiFilesAndMirrored) {
  ScratchFolder scratch("sources");
  // The extensions are matched whatever their case, notes.txt is left out of the walk, and
  // folder.mid is a folder and so is entered in spite of its name. named.txt lies outside songs
  // and is passed by name below.
  for (const char* name : {"songs/a.mid", "songs/sub/b.MIDI", "songs/sub/deeper/c.Kar", "songs/notes.txt",
                           "songs/x.mid", "songs/x.kar", "songs/with space & 'quotes\".mid", "songs/-dash.mid",
                           "songs/caf\xE9.mid", "songs/folder.mid/inside.mid", "other/named.txt"}) {
    scratch.add(name);
  }
  // The link points back up to songs: a walk that followed it would go round in circles.
  fs::create_directory_symlink(scratch.path() / "songs", scratch.path() / "songs/sub/loop");
  std::istringstream no_list;
  const auto items =
      collect_sources({(scratch.path() / "songs").string(), (scratch.path() / "other/named.txt").string(),
                       (scratch.path() / "missing").string()},
                      no_list, {});
  // x.kar and x.mid both ask for x.musicxml, so one of them keeps its own extension and becomes
  // x.mid.musicxml. A file named outright is taken whatever its extension, and a missing path
  // stays in the list as an error.
  const std::map<std::string, std::string> expected = {
      {"songs/a.mid", "a.musicxml"},
      {"songs/sub/b.MIDI", "sub/b.musicxml"},
      {"songs/sub/deeper/c.Kar", "sub/deeper/c.musicxml"},
      {"songs/x.kar", "x.musicxml"},
      {"songs/x.mid", "x.mid.musicxml"},
      {"songs/with space & 'quotes\".mid", "with space & 'quotes\".musicxml"},
      {"songs/-dash.mid", "-dash.musicxml"},
      {"songs/caf\xE9.mid", "caf\xE9.musicxml"},
      {"songs/folder.mid/inside.mid", "folder.mid/inside.musicxml"},
      {"other/named.txt", "named.musicxml"},
      {"missing", "!no such file or folder"},
  };
  EXPECT_EQ(mapping(items, scratch.path()), expected);
}

TEST(BatchSources, ListedPathsStayBelowTheOutputFolder) {
  ScratchFolder scratch("list");
  for (const char* name :
       {"work/here/a.mid", "work/here/b.mid", "elsewhere/deep/x/c.mid", "elsewhere/deep/y/d.mid", "work/-lead.mid"}) {
    scratch.add(name);
  }
  const InFolder in_work(scratch.path() / "work");
  // The lines cover a Windows line end, a path with detours, a blank line, a name that looks like
  // an option, and two files outside the working folder, one relative and one absolute.
  std::istringstream list(
      "here/a.mid\r\n"
      "./here/../here/b.mid\n"
      "\n"
      "-lead.mid\n"
      "../elsewhere/deep/x/c.mid\n" +
      (scratch.path() / "elsewhere/deep/y/d.mid").string() + "\n");
  const auto items = collect_sources({"-"}, list, {".txt", false});
  std::map<std::string, std::string> got;
  for (const BatchItem& item : items) {
    // The inputs are spelled in different ways, so the bare file names, all distinct here, serve
    // as keys.
    got[item.input.filename().string()] = item.error.empty() ? item.output.string() : "!" + item.error;
  }
  // Files below the working folder keep their relative path. The two outside lose the folders they
  // share, elsewhere/deep, and keep x/ and y/.
  const std::map<std::string, std::string> expected = {
      {"a.mid", "here/a.txt"}, {"b.mid", "here/b.txt"}, {"-lead.mid", "-lead.txt"},
      {"c.mid", "x/c.txt"},    {"d.mid", "y/d.txt"},
  };
  EXPECT_EQ(got, expected);
}

TEST(BatchSources, NullSeparatedListsKeepNewlinesInNames) {
  ScratchFolder scratch("null");
  const fs::path odd = scratch.add("two\nlines.mid");
  const fs::path plain = scratch.add("plain.mid");
  // The zero byte is built with a count, because a "\0" literal would be appended as an empty
  // string.
  std::istringstream list(odd.string() + std::string(1, '\0') + plain.string() + std::string(1, '\0'));
  const auto items = collect_sources({"-"}, list, {".json", true});
  ASSERT_EQ(items.size(), 2u);
  // plain comes first although it was listed second: the items are sorted, not kept in list order.
  EXPECT_EQ(items[0].output, "plain.json");
  EXPECT_EQ(items[1].output, "two\nlines.json");
}

// two/a.mid, ./two/a.mid, a link and a hard link to it: one file, converted once.
TEST(BatchSources, AFileNamedSeveralWaysComesOnce) {
  ScratchFolder scratch("twice");
  const fs::path file = scratch.add("two/a.mid");
  fs::create_symlink(file, scratch.path() / "link.mid");
  // A hard link shares neither name nor link target with the file, so comparing resolved paths
  // would not find it; the file's identity has to be compared.
  fs::create_hard_link(file, scratch.path() / "hard.mid");
  const InFolder in_scratch(scratch.path());
  std::istringstream no_list;
  // The last argument is the folder that holds the file, so a walk must also recognise what was
  // already named.
  const auto items = collect_sources({"two/a.mid", "./two/a.mid", "link.mid", "hard.mid", "two"}, no_list, {});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].error.empty()) << items[0].error;
}

// A folder that cannot be read is an error of its own, not silently nothing.
TEST(BatchSources, AnUnreadableFolderIsAnError) {
  ScratchFolder scratch("unreadable");
  scratch.add("songs/a.mid");
  scratch.add("songs/locked/b.mid");
  fs::permissions(scratch.path() / "songs/locked", fs::perms::none);
  // Root reads any folder: the walk runs as nobody in a child process.
  const pid_t child = ::fork();
  // The child answers through its exit status, since a failed expectation there would not reach
  // the parent. It leaves by _exit, so the scratch folder's destructor does not run and delete
  // what the parent still uses.
  if (child == 0) {
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
    std::istringstream no_list;
    const auto items = collect_sources({(scratch.path() / "songs").string()}, no_list, {});
    const bool locked_reported = items.size() == 2 && items[0].input.filename() == "a.mid" && items[0].error.empty() &&
                                 items[1].input.filename() == "locked" &&
                                 items[1].error.find("cannot read folder: Permission denied") == 0;
    ::_exit(locked_reported ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Permissions come back before the assertions, which may return early; otherwise the scratch
  // folder could not be emptied.
  fs::permissions(scratch.path() / "songs/locked", fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the locked folder was not reported; 3: cannot become nobody";
}

TEST(BatchSources, OnlyPlainRelativePathsStayInside) {
  for (const char* inside : {"a.mid", "a/b.mid", "-x/y"}) EXPECT_TRUE(stays_inside(inside)) << inside;
  // The check is on the form of the path, not on where it leads: a/./b would stay inside but is
  // refused, as is an empty path.
  for (const char* outside : {"", "/a.mid", "../a.mid", "a/../../b", "a/./b", "./a"}) {
    EXPECT_FALSE(stays_inside(outside)) << outside;
  }
}

}  // namespace
}  // namespace fretwright::batch
