// File: the four error lines, the resource directory and path search, fixed-width values in
// both directions, text lines and strings, and reads that run into the end of the file.
#include "engine/scene/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/process_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh empty folder, with an empty resource directory.
class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    dir_ = testfiles::ProcessFolder() / "file_test";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
    File::resource_dir.clear();
  }
  void TearDown() override {
    fs::current_path(old_dir_);
    fs::remove_all(dir_);
    File::resource_dir.clear();
  }

  static void Put(const std::string& name, const std::string& bytes) {
    const fs::path p(name);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Opens bytes as a file for reading.
  static File* Open(const std::string& bytes) {
    Put("data.bin", bytes);
    return File::ReadFile("data.bin");
  }

  fs::path old_dir_, dir_;
};

using Lines = std::vector<std::string>;

TEST_F(FileTest, OpeningFailuresPrintTheirLinesAndGiveNothing) {
  LogCapture log;
  EXPECT_EQ(File::ReadFile("missing.txt"), nullptr);
  EXPECT_EQ(log.lines(), Lines{"Error: Can't Find Document File 'missing.txt'"});
  log.clear();
  EXPECT_EQ(File::WriteFile("no/such/folder/out.txt"), nullptr);
  EXPECT_EQ(log.lines(), Lines{"Error: Can't Write File 'no/such/folder/out.txt'"});
  log.clear();
  EXPECT_EQ(File::ReadResourceFile("gone.b3d"), nullptr);
  EXPECT_EQ(log.lines(), Lines{"Error: Cannot Find Resource File: gone.b3d"});
  log.clear();
  EXPECT_EQ(File::ReadResourceFile(""), nullptr);
  EXPECT_EQ(log.lines(), (Lines{"Error: No Filename: ", "Error: Cannot Find Resource File: "}));
  log.clear();
}

// Only regular files open for reading: a directory gives no data, a pipe would block the open
// until a writer came and a device such as /dev/zero never ends (a line reader over it would
// never return). Model files name their textures, so these names are hostile input.
TEST_F(FileTest, OnlyRegularFilesOpenForReading) {
  fs::create_directory("folder");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  for (const std::string name : {"folder", "pipe", "/dev/zero"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    EXPECT_EQ(File::ReadFile(name), nullptr);
    EXPECT_EQ(log.lines(), Lines{"Error: Can't Find Document File '" + name + "'"});
    log.clear();
    EXPECT_EQ(File::ReadResourceFile(name), nullptr);
    EXPECT_EQ(log.lines(), Lines{"Error: Cannot Find Resource File: " + name});
    log.clear();
    File::WholeFile whole;
    EXPECT_FALSE(File::ReadWholeResourceFile(name, whole));
    EXPECT_EQ(whole.size, 0u);
    EXPECT_EQ(log.lines(), Lines{"Error: Cannot Find Resource File: " + name});
    log.clear();
    EXPECT_EQ(File::ResourceFilePath(name), "");
  }
}

// The whole-file read keeps ReadResourceFile's names, lines and resource directory and ReadAll's
// size limit.
TEST_F(FileTest, ReadWholeResourceFileReadsWhatReadResourceFileOpens) {
  const std::string bytes("BB3D\0\x01\xFFtail", 11);
  Put("models/crate.b3d", bytes);
  LogCapture log;
  File::WholeFile whole;
  ASSERT_TRUE(File::ReadWholeResourceFile("models\\crate.b3d", whole));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.data.get()), whole.size), bytes);
  EXPECT_EQ(File::resource_dir, "models");
  EXPECT_FALSE(File::ReadWholeResourceFile("models/crate.b3d", whole, 10));  // one byte over the limit
  EXPECT_EQ(whole.size, 0u);
  EXPECT_TRUE(log.lines().empty());
  ASSERT_TRUE(File::ReadWholeResourceFile("models/crate.b3d", whole, 11));
  EXPECT_EQ(whole.size, 11u);
  Put("empty.b3d", "");
  ASSERT_TRUE(File::ReadWholeResourceFile("empty.b3d", whole));
  EXPECT_EQ(whole.size, 0u);
  EXPECT_EQ(File::resource_dir, "models");  // a bare name keeps the directory
  File::resource_dir = "models/crate.b3d";  // the directory itself as the name
  ASSERT_TRUE(File::ReadWholeResourceFile(File::resource_dir, whole));
  EXPECT_EQ(whole.size, 11u);
  EXPECT_EQ(File::resource_dir, "models");

  EXPECT_FALSE(File::ReadWholeResourceFile("maps\\x\\y.b3d", whole));
  EXPECT_EQ(File::resource_dir, "maps/x");
  EXPECT_FALSE(File::ReadWholeResourceFile("", whole));
  EXPECT_EQ(log.lines(), (Lines{"Error: Cannot Find Resource File: maps/x/y.b3d", "Error: No Filename: ",
                                "Error: Cannot Find Resource File: "}));
}

// The plain whole-file read: the name as it stands, no line and no change of the resource
// directory, and each refusal told apart (what is no regular file, what is over the limit).
TEST_F(FileTest, ReadRegularFileTellsItsRefusalsApartAndPrintsNothing) {
  const std::string bytes("\0\x01\xFFtail", 7);
  Put("whole.bin", bytes);
  Put("empty.bin", "");
  fs::create_directory("folder");
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  File::resource_dir = "kept";
  LogCapture log;
  File::WholeFile whole;
  ASSERT_EQ(File::ReadRegularFile("whole.bin", whole, 7), File::WholeRead::kRead);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole.data.get()), whole.size), bytes);
  EXPECT_EQ(File::ReadRegularFile("empty.bin", whole, 0), File::WholeRead::kRead);
  EXPECT_EQ(whole.size, 0u);
  const struct {
    std::string name;
    int64_t limit;
    File::WholeRead answer;
  } refused[] = {
      {"whole.bin", 6, File::WholeRead::kTooLarge},     {"missing.bin", 100, File::WholeRead::kNotRegular},
      {"folder", 100, File::WholeRead::kNotRegular},    {"pipe", 100, File::WholeRead::kNotRegular},
      {"/dev/zero", 100, File::WholeRead::kNotRegular}, {"sub\\whole.bin", 100, File::WholeRead::kNotRegular},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(File::ReadRegularFile("whole.bin", whole, 7), File::WholeRead::kRead);
    EXPECT_EQ(File::ReadRegularFile(c.name, whole, c.limit), c.answer);
    EXPECT_EQ(whole.size, 0u);
    EXPECT_EQ(whole.data, nullptr);
  }
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(File::resource_dir, "kept");
}

TEST_F(FileTest, ErrorLinesGoToStandardOutput) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(File::ReadFile("missing.txt"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Can't Find Document File 'missing.txt'\n");
}

// On an unbuffered standard output each line still goes out in one write, text and line end
// together, so nothing written meanwhile can come between them. A child process sends its
// standard output into a packet socket, where every write stays one packet.
TEST_F(FileTest, ErrorLineReachesAnUnbufferedStreamInOneWrite) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  const std::string long_name(300, 'n');  // a line longer than the usual ones as well
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    File::ReadFile("missing.txt");
    File::ReadFile(long_name);
    _exit(0);
  }
  close(ends[1]);
  std::vector<std::string> writes;
  char packet[1024];
  for (ssize_t got; (got = recv(ends[0], packet, sizeof packet, 0)) > 0;) writes.emplace_back(packet, size_t(got));
  close(ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(writes, (Lines{"Error: Can't Find Document File 'missing.txt'\n",
                           "Error: Can't Find Document File '" + long_name + "'\n"}));
}

TEST_F(FileTest, ReadResourceFileSetsTheResourceDirectoryEvenWhenTheOpenFails) {
  LogCapture log;
  EXPECT_EQ(File::ReadResourceFile("maps\\x\\y.b3d"), nullptr);
  EXPECT_EQ(File::resource_dir, "maps/x");
  EXPECT_EQ(log.lines(), Lines{"Error: Cannot Find Resource File: maps/x/y.b3d"});
  EXPECT_EQ(File::ReadResourceFile("y.b3d"), nullptr);
  EXPECT_EQ(File::resource_dir, "maps/x");

  Put("models/crate.b3d", "BB3D");
  File* f = File::ReadResourceFile("models\\crate.b3d");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(File::resource_dir, "models");
  EXPECT_EQ(f->ReadInt(), 0x44334242);
  f->CloseFile();
}

TEST_F(FileTest, ResourceFilePathSearchesNameThenResourceDirectory) {
  Put("tex/wall.png", "x");
  Put("models/skin.png", "x");
  Put("skin.png", "x");
  const struct { const char* what; const char* dir; const char* name; const char* want; Lines lines; } cases[] = {
      {"found as named", "models", "tex\\wall.png", "tex/wall.png", {}},
      {"found in the resource directory", "models", "tex/skin.png", "models/skin.png",
       {"Error: Can't Find Document File 'tex/skin.png'"}},
      {"no directory: last component", "", "tex/skin.png", "skin.png",
       {"Error: Can't Find Document File 'tex/skin.png'"}},
      {"found nowhere", "models", "tex/none.png", "",
       {"Error: Can't Find Document File 'tex/none.png'", "Error: Can't Find Document File 'models/none.png'"}},
      {"bare name, no directory: tried twice", "", "none.png", "",
       {"Error: Can't Find Document File 'none.png'", "Error: Can't Find Document File 'none.png'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    File::resource_dir = c.dir;
    LogCapture log;
    EXPECT_EQ(File::ResourceFilePath(c.name), c.want);
    EXPECT_EQ(log.lines(), c.lines);
    EXPECT_EQ(File::resource_dir, c.dir);
  }
}

// Models name their maps in any letter case ("IMAGE1.JPG" for "IMAGE1.jpg"): a try succeeds,
// without an error line, on a file of the same folder whose name differs only in case.
TEST_F(FileTest, ResourceFilePathFindsNamesInAnotherCase) {
  Put("models/IMAGE1.jpg", "x");
  Put("models/Test.png", "x");
  Put("models/test.PNG", "x");
  Put("Maps/wall.png", "x");
  fs::create_directories("models/sub");
  const struct { const char* what; const char* dir; const char* name; const char* want; Lines lines; } cases[] = {
      {"leaf in another case", "", "models/image1.JPG", "models/IMAGE1.jpg", {}},
      {"in the resource directory", "models", "IMAGE1.JPG", "models/IMAGE1.jpg",
       {"Error: Can't Find Document File 'IMAGE1.JPG'"}},
      {"several matches: first in byte order", "", "models/TEST.png", "models/Test.png", {}},
      {"the folder's case must match", "", "maps/wall.png", "wall.png",
       {"Error: Can't Find Document File 'maps/wall.png'"}},
      {"a folder is no match", "", "models/SUB", "",
       {"Error: Can't Find Document File 'models/SUB'", "Error: Can't Find Document File 'SUB'"}},
  };
  Put("wall.png", "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    File::resource_dir = c.dir;
    LogCapture log;
    EXPECT_EQ(File::ResourceFilePath(c.name), c.want);
    EXPECT_EQ(log.lines(), c.lines);
  }
}

// Inside a listing scope the search gives the same answers and lines, each folder listed once:
// a file added to a folder already listed is seen only after the scope ends.
TEST_F(FileTest, ListingScopeKeepsTheAnswersAndListsEachFolderOnce) {
  Put("models/IMAGE1.jpg", "x");
  Put("models/Test.png", "x");
  Put("models/test.PNG", "x");
  Put("skin.png", "x");
  fs::create_directories("models/sub");
  const struct { const char* what; const char* dir; const char* name; const char* want; Lines lines; } cases[] = {
      {"as named", "models", "models/Test.png", "models/Test.png", {}},
      {"leaf in another case", "", "models/image1.JPG", "models/IMAGE1.jpg", {}},
      {"several matches: first in byte order", "", "models/TEST.png", "models/Test.png", {}},
      {"in the resource directory", "models", "IMAGE1.JPG", "models/IMAGE1.jpg",
       {"Error: Can't Find Document File 'IMAGE1.JPG'"}},
      {"last component in the current folder", "", "tex/skin.png", "skin.png",
       {"Error: Can't Find Document File 'tex/skin.png'"}},
      {"a folder is no match", "", "models/SUB", "",
       {"Error: Can't Find Document File 'models/SUB'", "Error: Can't Find Document File 'SUB'"}},
      {"a folder's name with a slash", "", "models/", "",
       {"Error: Can't Find Document File 'models/'", "Error: Can't Find Document File ''"}},
      {"found nowhere", "models", "none.png", "",
       {"Error: Can't Find Document File 'none.png'", "Error: Can't Find Document File 'models/none.png'"}},
      {"in a folder that does not exist", "", "C://maps//Skin.png", "skin.png",
       {"Error: Can't Find Document File 'C://maps//Skin.png'"}},
      {"under a file", "skin.png", "skin.png/x.png", "",
       {"Error: Can't Find Document File 'skin.png/x.png'", "Error: Can't Find Document File 'skin.png/x.png'"}},
      {"a resource directory that does not exist", "gone", "Test.png", "",
       {"Error: Can't Find Document File 'Test.png'", "Error: Can't Find Document File 'gone/Test.png'"}},
  };
  {
    File::ListingScope outer;
    for (int pass = 0; pass < 2; ++pass)  // the second pass answers from the kept listings
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (pass ? ", listed before" : ""));
        File::resource_dir = c.dir;
        LogCapture log;
        EXPECT_EQ(File::ResourceFilePath(c.name), c.want);
        EXPECT_EQ(log.lines(), c.lines);
      }
    File::ListingScope inner;
    Put("models/late.png", "x");
    Put("gone/Test.png", "x");
    File::resource_dir.clear();
    LogCapture log;
    EXPECT_EQ(File::ResourceFilePath("models/LATE.png"), "");
    EXPECT_EQ(File::ResourceFilePath("gone/Test.png"), "");
  }
  File::ListingScope next;
  EXPECT_EQ(File::ResourceFilePath("models/LATE.png"), "models/late.png");
  EXPECT_EQ(File::ResourceFilePath("gone/Test.png"), "gone/Test.png");
}

// MayExist answers no only from a scope's listing: a name its folder's listing lacks (in that
// exact case); a file added after the folder was listed stays unseen until the next scope, and
// without a scope only the file system can tell.
TEST_F(FileTest, MayExistAnswersNoOnlyFromAScopesListing) {
  Put("models/Skin.png", "x");
  EXPECT_TRUE(File::MayExist("models/none.png"));  // no scope
  {
    File::ListingScope scope;
    const struct { const char* name; bool may; } cases[] = {
        {"models/Skin.png", true}, {"models/skin.png", false}, {"models/none.png", false},
        {"none.png", false}, {"models/", true}, {"missing/x.png", true},  // no listing: unknown
    };
    for (const auto& c : cases) EXPECT_EQ(File::MayExist(c.name), c.may) << c.name;
    Put("models/late.png", "x");
    EXPECT_FALSE(File::MayExist("models/late.png"));
  }
  File::ListingScope next;
  EXPECT_TRUE(File::MayExist("models/late.png"));
}

// A folder's listing outlives its scope once the folder has gone unchanged for a while, and is
// used again only while the folder is the same one with no entry made, removed or renamed since.
TEST_F(FileTest, KeptListingsFollowTheirFolders) {
  // Sets a folder's times to a moment long past, as a folder made long ago has them.
  const auto settle = [](const char* folder, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder, times, 0), 0);
  };
  const auto find = [](const std::string& name) {
    File::ListingScope scope;
    return File::ResourceFilePath(name);
  };
  const time_t past = 1000000000;
  Put("models/Skin.png", "x");
  settle("models", past);
  EXPECT_EQ(find("models/skin.png"), "models/Skin.png");
  EXPECT_EQ(find("models/SKIN.png"), "models/Skin.png");  // from the kept listing

  Put("models/Late.png", "x");  // a new entry: the folder's times change
  EXPECT_EQ(find("models/late.png"), "models/Late.png");

  // Another folder under the same name, with the same times.
  settle("models", past + 1);
  EXPECT_EQ(find("models/LATE.png"), "models/Late.png");
  fs::rename("models", "old");
  Put("models/Other.png", "x");
  settle("models", past + 1);
  EXPECT_EQ(find("models/other.png"), "models/Other.png");
  {
    LogCapture log;
    EXPECT_EQ(find("models/late.png"), "");
  }

  // The current folder is the working directory of the moment.
  settle("old", past + 2);
  settle("models", past + 2);
  fs::current_path("old");
  EXPECT_EQ(find("late.PNG"), "Late.png");
  fs::current_path(dir_ / "models");
  EXPECT_EQ(find("OTHER.png"), "Other.png");
  LogCapture log;
  EXPECT_EQ(find("late.PNG"), "");
}

TEST_F(FileTest, FixedWidthValuesRoundTripLittleEndian) {
  File* w = File::WriteFile("values.bin");
  ASSERT_NE(w, nullptr);
  w->WriteByte(0x1FF);  // low byte only
  w->WriteShort(-2);
  w->WriteInt(0x12345678);
  w->WriteFloat(1.5f);
  w->WriteLong(-3);
  w->CloseFile();
  const std::string bytes = Get("values.bin");
  EXPECT_EQ(bytes, std::string("\xFF\xFE\xFF\x78\x56\x34\x12\x00\x00\xC0\x3F"
                               "\xFD\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
                               19));

  File* r = File::ReadFile("values.bin");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->FileSize(), 19);
  EXPECT_EQ(r->ReadByte(), -1);
  EXPECT_EQ(r->ReadShort(), -2);
  EXPECT_EQ(r->ReadInt(), 0x12345678);
  EXPECT_EQ(r->ReadFloat(), 1.5f);
  EXPECT_EQ(r->ReadLong(), -3);
  EXPECT_TRUE(r->Eof());
  r->CloseFile();
}

TEST_F(FileTest, ReadLongTakesTheFirstFourOfEightBytes) {
  File* f = Open(std::string("\x01\x00\x00\x00\xFF\xFF\xFF\xFF\x07", 9));
  EXPECT_EQ(f->ReadLong(), 1);
  EXPECT_EQ(f->FilePos(), 8);
  EXPECT_EQ(f->ReadByte(), 7);
  f->CloseFile();
}

TEST_F(FileTest, FixedWidthReadsPastTheEndGiveZero) {
  const struct { const char* what; int left; int (*read)(File*); } cases[] = {
      {"byte", 0, [](File* f) { return int(f->ReadByte()); }},
      {"short", 1, [](File* f) { return int(f->ReadShort()); }},
      {"int", 3, [](File* f) { return int(f->ReadInt()); }},
      {"long", 7, [](File* f) { return int(f->ReadLong()); }},
      {"float", 3, [](File* f) { return int(f->ReadFloat() != 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    File* f = Open(std::string(size_t(c.left), '\x55'));
    EXPECT_EQ(c.read(f), 0);
    EXPECT_TRUE(f->Eof());
    EXPECT_EQ(c.read(f), 0);  // and again, once nothing at all is left
    f->CloseFile();
  }
}

TEST_F(FileTest, ReadBytesCountsWholeItems) {
  File* f = Open("abcdefg");
  char buffer[8] = {};
  EXPECT_EQ(f->ReadBytes(buffer, 2, 3), 3);
  EXPECT_EQ(std::string(buffer), "abcdef");
  EXPECT_EQ(f->ReadBytes(buffer, 2, 3), 0);  // one byte left: no whole item
  EXPECT_EQ(f->ReadBytes(buffer, 0, 3), 0);
  EXPECT_EQ(f->ReadBytes(buffer, -4, 3), 0);
  EXPECT_EQ(f->ReadBytes(buffer, 1, -1), 0);
  f->CloseFile();
}

TEST_F(FileTest, ReadLineSplitsOnAnyLineEnd) {
  const struct { const char* what; std::string bytes; Lines lines; } cases[] = {
      {"CR LF, then a last line without end", "ab\r\nxy", {"ab", "xy"}},
      {"LF LF counts as one end", "a\n\nb\n", {"a", "b"}},
      {"LF CR and CR CR too", "a\n\rb\r\rc", {"a", "b", "c"}},
      {"a third end byte makes an empty line", "a\r\n\nb", {"a", "", "b"}},
      {"NUL bytes are dropped", std::string("n\0u\0l\n", 6), {"nul"}},
      {"single last byte", "z", {"z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    File* f = Open(c.bytes);
    Lines got;
    while (!f->Eof()) got.push_back(f->ReadLine());
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(f->ReadLine(), "");  // at the end: an empty line
    f->CloseFile();
  }
}

TEST_F(FileTest, ReadStringHonoursItsLengthAndSurvivesHostileOnes) {
  const auto with_length = [](int32_t n, const std::string& text) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char(uint32_t(n) >> (8 * i));
    return bytes + text;
  };
  const struct { const char* what; std::string bytes; std::string want; int pos_after; } cases[] = {
      {"exact length", with_length(3, "abcdef"), "abc", 7},
      {"stops after a line feed", with_length(9, "ab\ncd"), "ab\n", 7},
      {"ends at the first NUL", with_length(4, std::string("ab\0d", 4)), "ab", 8},
      {"zero length", with_length(0, "abc"), "", 4},
      {"negative length", with_length(-5, "abc"), "", 4},
      {"length beyond the file", with_length(0x7FFFFFFF, "abc"), "abc", 7},
      {"no text at all", with_length(10, ""), "", 4},
      {"length cut short", std::string("\x05\x00", 2), "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    File* f = Open(c.bytes);
    EXPECT_EQ(f->ReadString(), c.want);
    EXPECT_EQ(f->FilePos(), c.pos_after);
    f->CloseFile();
  }
}

TEST_F(FileTest, WriteStringStopsAtNulAndWriteLineAddsCrLf) {
  File* w = File::WriteFile("text.txt");
  w->WriteString(std::string("ab\0c", 4));
  w->WriteLine("x");
  w->WriteLine(std::string("y\0z", 3));
  w->CloseFile();
  EXPECT_EQ(Get("text.txt"), std::string("abx\r\ny\0z\r\n", 10));

  // WriteFile empties an existing file.
  File::WriteFile("text.txt")->CloseFile();
  EXPECT_EQ(Get("text.txt"), "");
}

// A sparse file of 4 GiB and 5 bytes: its size must not wrap to 5, and a whole-file read is
// refused before it allocates anything.
TEST_F(FileTest, SizesPastFourGibibytesStayWholeAndWholeReadsAreBounded) {
  Put("huge.bin", "");
  std::error_code error;
  fs::resize_file("huge.bin", (uintmax_t{1} << 32) + 5, error);
  if (error) GTEST_SKIP() << "this file system holds no sparse 4 GiB file: " << error.message();
  File* f = File::ReadFile("huge.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FileSize(), (int64_t{1} << 32) + 5);
  std::vector<uint8_t> bytes{1, 2};
  EXPECT_FALSE(f->ReadAll(bytes));
  EXPECT_TRUE(bytes.empty());
  f->CloseFile();
  fs::remove("huge.bin");

  f = Open("0123456789");
  f->SeekFile(4);
  EXPECT_TRUE(f->ReadAll(bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
  EXPECT_FALSE(f->ReadAll(bytes, 9));
  EXPECT_TRUE(bytes.empty());
  f->CloseFile();
}

TEST_F(FileTest, SeekPositionSizeAndEofLeaveThePositionAlone) {
  File* f = Open("0123456789");
  EXPECT_EQ(f->SeekFile(4), 0);
  EXPECT_EQ(f->FilePos(), 4);
  EXPECT_EQ(f->FileSize(), 10);
  EXPECT_FALSE(f->Eof());
  EXPECT_EQ(f->FilePos(), 4);
  EXPECT_EQ(f->ReadByte(), '4');
  EXPECT_NE(f->SeekFile(-1), 0);
  EXPECT_EQ(f->SeekFile(10), 0);
  EXPECT_TRUE(f->Eof());
  EXPECT_EQ(f->FilePos(), 10);
  EXPECT_EQ(f->SeekFile(0), 0);
  EXPECT_FALSE(f->Eof());  // seeking back clears the end
  f->CloseFile();
}

}  // namespace
