// SPDX-License-Identifier: MIT
// The Win32 side of the platform layer, under Wine.
#include <windows.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "conversion/inputs/input_file.h"
#include "conversion/inputs/mail_inputs.h"
#include "conversion/output/output_file.h"
#include "conversion/platform/file_system.h"
#include "conversion/platform/win32/wide_text.h"
#include "conversion/records/convert_mail.h"
#include "conversion/run/conversion_error.h"
#include "tests/test_files.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every byte value, the C runtime's text-mode traps among them: Ctrl+Z
// (0x1A), which ends a text-mode read, and CR LF, which it folds.
std::string AllBytes() {
  // The space after \x1a ends the escape; a hex digit there would be read as part of it.
  std::string bytes = "Subject: x\r\n\r\nCR LF\r\nLF\nCR\r\x1a after Ctrl+Z\r\n";
  // The counter is an int, since a char could not reach 256. A zero byte is among those added, so
  // the result has to be compared by its length, not as a C string.
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

// Plays another program that has the file open for reading and writing; share is what it still
// allows others, 0 being nothing. The file must exist, and the caller closes the handle.
HANDLE HoldOpen(const std::string& path, DWORD share) {
  return CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

// Reads the file back while the OutputFile still lives, so Commit alone must have put the bytes in
// place. A refusal leaves as an OutputError, which ExpectRefused catches.
std::string Written(const std::string& path, std::string_view bytes) {
  OutputFile out(path);
  out.Write(bytes);
  out.Commit();
  return ReadFile(path);
}

TEST(WindowsFiles, BytesPassUnchangedBothWays) {
  TempDir dir;
  WriteFile(dir / "mail", AllBytes());
  FileBytes read = ReadMailFile(dir / "mail");
  // Built from pointer and size, because the zero byte would end a C string early.
  EXPECT_EQ(std::string(read.data.get(), read.size), AllBytes());
  EXPECT_EQ(Written(dir / "out.ren", AllBytes()), AllBytes());
}

TEST(WindowsFiles, ALookAtTheHeadLeavesTheFileWhole) {
  TempDir dir;
  WriteFile(dir / "mbox", "From a@b Mon Jan  1 00:00:00 2024\nSubject: x\n\nbody\n");
  std::string path = dir / "mbox";
  InputFile file(path);
  // The five bytes looked at must come again from ReadAll, which has to start at the first byte
  // and not after them.
  EXPECT_EQ(file.Head(5), "From ");
  FileBytes all = file.ReadAll();
  EXPECT_EQ(std::string(all.data.get(), all.size), ReadFile(path));
}

TEST(WindowsFiles, JapaneseLongAndBothSeparatorsReachTheFile) {
  TempDir dir;
  std::string folder = dir / "受信箱";
  std::filesystem::create_directory(PathOf(folder));
  // Past MAX_PATH: only the \\?\ form reaches it.
  std::string deep = folder;
  // Each round adds a separator and 50 letters, 6 * 51 = 306 characters in all, so the path passes
  // MAX_PATH (260) however short the temporary folder's is. One level at a time, since
  // CreateDirectoryW makes only the last folder of a path.
  for (int i = 0; i < 6; ++i) {
    deep += "/" + std::string(50, 'a' + i);
    ASSERT_TRUE(CreateDirectoryW(WidePath(deep).c_str(), nullptr)) << deep;
  }
  ASSERT_GT(deep.size(), 300u);
  WriteFile(folder + "/メール①.eml", "Subject: 日本語\r\n\r\nbody\r\n");
  std::string backslashed = folder + "\\メール①.eml";
  // Written with a slash before the name and read with a backslash: both must reach the same file.
  FileBytes read = ReadMailFile(backslashed);
  EXPECT_EQ(std::string(read.data.get(), read.size), "Subject: 日本語\r\n\r\nbody\r\n");
  OutputFile out(deep + "/出力.ren");
  out.Write("long");
  out.Commit();
  FileBytes back = ReadMailFile(deep + "\\出力.ren");
  EXPECT_EQ(std::string(back.data.get(), back.size), "long");
  // The C++ library cannot remove what lies past MAX_PATH.
  DeleteFileW(WidePath(deep + "/出力.ren").c_str());
  // Innermost first, because RemoveDirectoryW takes only an empty folder. Each step cuts the path
  // at its last slash, until only the folder with the mail is left.
  for (; deep.size() > folder.size(); deep.resize(deep.rfind('/'))) {
    RemoveDirectoryW(WidePath(deep).c_str());
  }

  InputOptions options;
  options.recursive = true;
  std::vector<MailInput> found = ListFolder(folder, options);
  ASSERT_EQ(found.size(), 1u);
  // The listing joins folder and name with a backslash.
  EXPECT_EQ(found[0].path, folder + "\\メール①.eml");
}

TEST(WindowsFiles, TheRecordNamesTheFileInCodePage932) {
  struct Case {
    std::string name;
    std::string record;
  } cases[] = {
      {"mail.eml", "mail.eml"},
      {"メール①.eml", "\x83\x81\x81\x5b\x83\x8b\x87\x40.eml"},
      {"表.eml", "\x95\x5c.eml"},  // a trail byte that is "\" in ASCII
      {"é😀.eml", "???.eml"},       // none in CP932: one "?" per UTF-16 unit
  };
  // In the last case é is one UTF-16 unit and the emoji a surrogate pair of two, which makes three
  // question marks.
  for (const Case& c : cases) EXPECT_EQ(TextInRecord(c.name), c.record) << c.name;
}

// The width typed in the window is written as the file's name is, in the
// same file: not UTF-8 beside code page 932.
TEST(WindowsFiles, TheRecordWritesTheTypedWidthInCodePage932) {
  ConversionOptions options;
  options.widthText = "７６";
  LineList output;
  // The mail's text is handed over directly and no file is made at this path; the #F line below
  // has its name without the folder.
  ConvertMailText("C:\\mail\\メール.wml", "Subject: x\r\n", options, output);
  std::vector<std::string> lines;
  for (size_t i = 0; i < output.Count(); ++i) lines.emplace_back(output[i]);
  // The full-width 7 is 82 56 and the 6 is 82 55 in code page 932, two bytes each where UTF-8 has
  // three.
  EXPECT_THAT(lines, testing::Contains("#W\x82\x56\x82\x55"));
  EXPECT_THAT(lines, testing::Contains("#F\x83\x81\x81\x5b\x83\x8b.wml"));
}

TEST(WindowsFiles, AFolderListingKnowsTheOutputWithoutOpeningIt) {
  TempDir dir;
  std::filesystem::create_directories(dir / "box");
  WriteFile(dir / "box/a.eml", "Subject: a\r\n\r\n");
  WriteFile(dir / "box/out.ren", "#S\r\n");
  FileStatus output;
  ASSERT_EQ(PathStatus(dir / "box/out.ren", true, output), 0);
  std::vector<FolderEntry> entries;
  ASSERT_EQ(ListEntries(dir / "box", entries, nullptr), 0);
  ASSERT_EQ(entries.size(), 2u);
  // Relies on a.eml being listed before out.ren. The index from the listing must equal the one
  // PathStatus gives, or the output could not be recognised by it.
  EXPECT_EQ(entries[1].index, output.id.index);
  std::string path = dir / "box/out.ren";
  InputFile opened(path);
  EXPECT_TRUE(opened.Is(output.id));
  // The same index on another device is another file, so the device has to count in the comparison
  // too.
  FileId elsewhere = output.id;
  ++elsewhere.device;
  EXPECT_FALSE(opened.Is(elsewhere));

  InputOptions options;
  options.recursive = true;
  // Two files are in the folder; the one with this id is left out, so that a run does not take its
  // own output for a mail.
  options.output = output.id;
  std::vector<MailInput> found = ListFolder(dir / "box", options);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_THAT(found[0].path, HasSubstr("a.eml"));
}

TEST(WindowsFiles, AMailAnotherProgramHoldsIsAnInputErrorNamingIt) {
  TempDir dir;
  WriteFile(dir / "shut.eml", "Subject: x\r\n\r\n");
  WriteFile(dir / "written.eml", "Subject: y\r\n\r\n");
  constexpr DWORD kAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE shut = HoldOpen(dir / "shut.eml", 0);
  // This holder shares everything, so the refusal has to come from the reader's side: an open that
  // does not share writing fails while a handle with write access exists.
  HANDLE written = HoldOpen(dir / "written.eml", kAll);
  for (std::string name : {"shut.eml", "written.eml"}) {
    try {
      ReadMailFile(dir / name);
      ADD_FAILURE() << name << " was read";
    } catch (const InputOpenError& error) {
      EXPECT_EQ(error.path(), dir / name);
      EXPECT_FALSE(error.reason().empty());
    }
  }
  // Closed before the temporary folder goes, since Windows does not delete a file held without
  // delete sharing.
  for (HANDLE held : {shut, written}) CloseHandle(held);
}

TEST(WindowsFiles, ReparsePointsMetWhileWalkingAreNotFollowed) {
  TempDir dir;
  std::filesystem::create_directories(dir / "box");
  std::filesystem::create_directories(dir / "elsewhere");
  WriteFile(dir / "box/a.eml", "Subject: a\r\n\r\n");
  WriteFile(dir / "elsewhere/secret.eml", "Subject: s\r\n\r\n");
  std::wstring link = WidePath(dir.path() + "\\box\\link");
  CreateSymbolicLinkW(link.c_str(), WidePath(dir.path() + "\\elsewhere").c_str(),
                      SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  // Wine 8 says it made the link and makes none: there the test of
  // mail2ren.exe walks a Unix link, which Wine shows as a reparse point.
  if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic links made here";
  }
  FileStatus status;
  // With false the link itself is described, not the folder it leads to.
  ASSERT_EQ(PathStatus(dir / "box/link", false, status), 0);
  EXPECT_EQ(status.kind, FileKind::kLink);
  InputOptions options;
  options.recursive = true;
  std::vector<MailInput> found = ListFolder(dir / "box", options);
  // Had the walk gone through the link, secret.eml would be a second mail here.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_THAT(found[0].path, HasSubstr("a.eml"));
}

// The old output stays byte for byte, and no temporary file is left.
void ExpectRefused(const TempDir& dir, const std::string& reasonPart) {
  try {
    // Needs a folder holding only out.ren with "old" in it. Whichever step throws, the OutputFile
    // inside Written is destroyed before the handler runs, so the checks below see the folder
    // after its cleanup.
    Written(dir / "out.ren", "new");
    ADD_FAILURE() << "replaced";
  } catch (const OutputError& error) {
    EXPECT_EQ(error.path(), dir / "out.ren");
    EXPECT_THAT(error.what(), HasSubstr(dir / "out.ren"));
    // An empty reasonPart leaves the wording of the reason unchecked.
    if (!reasonPart.empty()) {
      EXPECT_THAT(error.reason(), HasSubstr(reasonPart));
    }
  }
  EXPECT_EQ(ReadFile(dir / "out.ren"), "old");
  EXPECT_THAT(dir.Names(), ElementsAre("out.ren"));
}

TEST(WindowsOutput, AReadOnlyOutputIsRefusedAndKept) {
  TempDir dir;
  WriteFile(dir / "out.ren", "old");
  SetFileAttributesW(WidePath(dir / "out.ren").c_str(), FILE_ATTRIBUTE_READONLY);
  ExpectRefused(dir, "read-only");
  // The attribute is taken off again because DeleteFileW refuses a read-only file.
  SetFileAttributesW(WidePath(dir / "out.ren").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsOutput, AnOutputTheDatabaseHoldsOpenIsRefusedAndKept) {
  TempDir dir;
  WriteFile(dir / "out.ren", "old");
  // The holder shares reading, but neither writing nor deletion, so the file can be neither
  // overwritten nor replaced by a rename while it is open.
  HANDLE importer = HoldOpen(dir / "out.ren", FILE_SHARE_READ);
  ExpectRefused(dir, "");
  CloseHandle(importer);
}

TEST(WindowsOutput, ReplacingKeepsTheOldFilesAttributes) {
  TempDir dir;
  WriteFile(dir / "out.ren", "old");
  std::wstring out = WidePath(dir / "out.ren");
  SetFileAttributesW(out.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(Written(dir / "out.ren", "new"), "new");
  // The hidden bit tells whether attributes were carried over: a newly made file does not have it,
  // while Windows sets the archive bit on new files by itself.
  EXPECT_TRUE(GetFileAttributesW(out.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_THAT(dir.Names(), ElementsAre("out.ren"));
}

TEST(WindowsOutput, AnOutputWithTheLongestNameIsReplaced) {
  TempDir dir;
  // 255 units, which the Unix file system under Wine takes only in ASCII.
  std::string name = std::string(251, 'x') + ".ren";
  WriteFile(dir / name, "old");
  EXPECT_EQ(Written(dir / name, "new"), "new");
  EXPECT_THAT(dir.Names(), ElementsAre(name));
}

TEST(WindowsOutput, AnOutputDroppedUnfinishedLeavesNothing) {
  TempDir dir;
  WriteFile(dir / "out.ren", "old");
  {
    // The block ends without Commit, so the destructor has to drop the 3 MiB written and leave the
    // old file as it was.
    OutputFile out(dir / "out.ren");
    out.Write(std::string(3 << 20, 'x'));
  }
  EXPECT_EQ(ReadFile(dir / "out.ren"), "old");
  EXPECT_THAT(dir.Names(), ElementsAre("out.ren"));
  {
    // The same where no old file exists: new.ren must not appear at all, not even empty.
    OutputFile out(dir / "new.ren");
    out.Write("x");
  }
  EXPECT_THAT(dir.Names(), ElementsAre("out.ren"));
}

}  // namespace
