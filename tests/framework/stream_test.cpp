// Streams, text loading and banks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include "framework/audio.h"
#include "framework/bank.h"
#include "framework/pixmap.h"
#include "framework/stream.h"
#include "support/process_folder.h"

namespace {

// Each test gets its own folder under the process folder, named after the test, created in SetUp
// and removed with its contents in TearDown, so files from one test never meet another's.
class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testfiles::ProcessFolder() /
           (std::string("framework_stream_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void WriteBytes(const char* name, const std::string& bytes) const {
    // The temporary ofstream is flushed and closed at the end of this statement, so the bytes are
    // on disk before the caller opens the file.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::filesystem::path dir_;
};

TEST_F(StreamTest, WritesAndReadsLittleEndianValues) {
  {
    TStreamPtr out = WriteFile(Path("values.bin"));
    ASSERT_NE(out, nullptr);
    StreamWriteByte(out, 0x1FF);  // low byte only
    StreamWriteShort(out, 0xBEEF);
    StreamWriteInt(out, -2);
    StreamWriteFloat(out, 1.5f);
    StreamWriteDouble(out, -0.25);
    StreamWriteLong(out, int64_t{1} << 40);
    StreamWriteLine(out, "line");
    StreamWriteString(out, "tail");
  }
  TStreamPtr in = OpenFileForReading(Path("values.bin"));
  ASSERT_NE(in, nullptr);
  // The byte, short, int, float, double and long take 1 + 2 + 4 + 4 + 8 + 8 bytes. The line takes
  // 6: its 4 characters plus a two-byte ending. "tail" takes 4, with no terminator or length
  // prefix, for 37 in all.
  EXPECT_EQ(GetFileSize(in), 1 + 2 + 4 + 4 + 8 + 8 + 6 + 4);
  EXPECT_EQ(StreamReadByte(in), 0xFF);
  EXPECT_EQ(StreamReadShort(in), 0xBEEF);
  EXPECT_EQ(StreamReadInt(in), -2);
  EXPECT_EQ(StreamReadFloat(in), 1.5f);
  EXPECT_EQ(StreamReadDouble(in), -0.25);
  EXPECT_EQ(StreamReadLong(in), int64_t{1} << 40);
  // 27 is the sum of the six numbers' widths, so the line starts there.
  EXPECT_EQ(GetStreamPos(in), 27);
  EXPECT_EQ(StreamReadLine(in), "line");
  EXPECT_EQ(StreamReadString(in, 4), "tail");
  EXPECT_TRUE(StreamEof(in));
  // SeekStream takes an absolute offset: 1 skips the single byte and lands on the short.
  SeekStream(in, 1);
  EXPECT_EQ(StreamReadShort(in), 0xBEEF);
}

TEST_F(StreamTest, FixedByteOrderOnDisk) {
  WriteBytes("order.bin", std::string("\x01\x02\x03\x04", 4));
  TStreamPtr in = OpenFileForReading(Path("order.bin"));
  // The first byte on disk is the lowest, so 01 02 03 04 reads as 0x04030201 whatever the host's
  // order.
  EXPECT_EQ(StreamReadInt(in), 0x04030201);
}

TEST_F(StreamTest, ReadingPastTheEndIsARuntimeError) {
  WriteBytes("short.bin", "abc");
  TStreamPtr in = OpenFileForReading(Path("short.bin"));
  // Three bytes cannot fill a four-byte int, so the read fails rather than returning a partial
  // value.
  EXPECT_THROW(StreamReadInt(in), RuntimeError);
  SeekStream(in, 0);
  EXPECT_THROW(StreamReadString(in, int64_t{1} << 40), RuntimeError);  // no huge allocation
  // The failed reads leave the stream usable: after seeking back, all three bytes still read.
  SeekStream(in, 0);
  EXPECT_EQ(StreamReadString(in, 3), "abc");
}

TEST_F(StreamTest, OpenModes) {
  EXPECT_EQ(OpenFileForReading(Path("missing")), nullptr);
  EXPECT_EQ(OpenStream(Path("missing"), true, true), nullptr);  // read-write needs the file
  // With neither reading nor writing asked for, no stream is opened, even for a name that could be
  // created.
  EXPECT_EQ(OpenStream(Path("x"), false, false), nullptr);
  EXPECT_EQ(OpenFileForReading(dir_.string()), nullptr);        // a folder is no file
  WriteBytes("rw.bin", "0123");
  TStreamPtr rw = OpenStream(Path("rw.bin"), true, true);
  ASSERT_NE(rw, nullptr);
  SeekStream(rw, 2);
  // Writing at offset 2 of a read-write stream overwrites in place. The size checked below stays 4
  // instead of the file being truncated or extended.
  StreamWriteByte(rw, 'x');
  CloseStream(rw);
  EXPECT_THROW(StreamReadByte(rw), RuntimeError);  // closed
  EXPECT_EQ(FileSize(Path("rw.bin")), 4);
  // FileSize reports -1 for a name that does not exist.
  EXPECT_EQ(FileSize(Path("missing")), -1);
  TStreamPtr in = OpenFileForReading(Path("rw.bin"));
  EXPECT_EQ(StreamReadString(in, 4), "01x3");
}

// Only regular files open: a pipe would block the open until a writer came, and /dev/zero never
// ends. Each reader answers at once with its empty result; a hang fails the wait.
TEST_F(StreamTest, PipesAndDevicesAreRefusedWithoutBlocking) {
  const std::string pipe = Path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // std::launch::async gives the opens a real thread, so wait_for can time out while one of them
  // is stuck.
  auto answered = std::async(std::launch::async, [&] {
    bool text_refused = false;
    try {
      LoadText(pipe);
    } catch (const RuntimeError&) {
      text_refused = true;  // its error for a file that does not open
    }
    // The && chain runs the readers in turn, and the first one that accepts the pipe stops the
    // rest from running.
    return text_refused && OpenFileForReading(pipe) == nullptr && OpenStream(pipe, true, true) == nullptr &&
           WriteFile(pipe) == nullptr && LoadPixmap(pipe) == nullptr && LoadSound(pipe) == nullptr &&
           OpenFileForReading("/dev/zero") == nullptr && WriteFile("/dev/null") == nullptr;
  });
  if (answered.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Releases the blocked reader (and writer) so that the test can end.
    for (int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK}) {
      const int fd = open(pipe.c_str(), flags);
      if (fd >= 0) close(fd);
    }
    ADD_FAILURE() << "opening a pipe blocked";
  }
  // get() still waits for the thread; after the release above, it returns the readers' combined
  // result.
  EXPECT_TRUE(answered.get());
}

TEST_F(StreamTest, LoadTextDetectsTheSignature) {
  // A byte-order mark picks the decoding, and without one the bytes pass through unchanged.
  // Characters above 0xFF, including the pair D83D DE00, become '?', and the odd trailing byte of
  // UTF-16 is dropped.
  const struct {
    const char* what;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain bytes", "a\xE9z", "a\xE9z"},
      {"UTF-8", "\xEF\xBB\xBF" "a\xC3\xA9z", "a\xE9z"},
      {"UTF-8 beyond 8 bits", "\xEF\xBB\xBF\xE2\x82\xAC!", "?!"},
      {"UTF-16 LE", std::string("\xFF\xFE" "a\0\xE9\0", 6), "a\xE9"},
      {"UTF-16 BE", std::string("\xFE\xFF\0a\0\xE9", 6), "a\xE9"},
      {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE!\0", 8), "?!"},
      {"UTF-16 odd length", std::string("\xFF\xFEz\0q", 5), "z"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("t.txt", c.bytes);
    EXPECT_EQ(LoadText(Path("t.txt")), c.text);
  }
  // A missing file is an error for LoadText, whereas the openers above return null.
  EXPECT_THROW(LoadText(Path("missing.txt")), RuntimeError);
}

TEST(Bank, PeeksAndPokesWithinBounds) {
  // New banks are zero-filled.
  TBankPtr bank = CreateBank(8);
  EXPECT_EQ(BankSize(bank), 8);
  EXPECT_EQ(PeekBankByte(bank, 7), 0);
  // Values are stored little-endian: 0x11223344 at offset 0 puts 0x44 in byte 0 and leaves 0x1122
  // as the short at offset 2.
  PokeBankInt(bank, 0, 0x11223344);
  EXPECT_EQ(PeekBankByte(bank, 0), 0x44);
  EXPECT_EQ(PeekBankShort(bank, 2), 0x1122);
  PokeBankFloat(bank, 4, 2.5f);
  EXPECT_EQ(PeekBankFloat(bank, 4), 2.5f);
  // Only the low byte of 300 is kept, which is 44.
  PokeBankByte(bank, 7, 300);
  EXPECT_EQ(PeekBankByte(bank, 7), 300 & 0xFF);
  // Growing keeps the old bytes and zero-fills the two new ones.
  ResizeBank(bank, 10);
  EXPECT_EQ(PeekBankInt(bank, 0), 0x11223344);
  EXPECT_EQ(PeekBankShort(bank, 8), 0);
  // A negative size gives an empty bank rather than an error.
  EXPECT_EQ(BankSize(CreateBank(-5)), 0);
}

TEST(Bank, OutOfRangeOffsetsAreRuntimeErrors) {
  TBankPtr bank = CreateBank(4);
  EXPECT_THROW(PeekBankByte(bank, 4), RuntimeError);
  EXPECT_THROW(PeekBankByte(bank, -1), RuntimeError);
  // Every byte of the access must lie inside: an int at offset 1 needs bytes 1 to 4 of this 4-byte
  // bank.
  EXPECT_THROW(PeekBankInt(bank, 1), RuntimeError);  // straddles the end
  EXPECT_THROW(PokeBankShort(bank, 3, 1), RuntimeError);
  // Offset plus width must not wrap around into range, so INT64_MAX fails like any other offset
  // past the end.
  EXPECT_THROW(PeekBankByte(bank, INT64_MAX), RuntimeError);
  // A null bank is an error too, not a crash.
  EXPECT_THROW(PeekBankByte(nullptr, 0), RuntimeError);
  EXPECT_NO_THROW(PokeBankInt(bank, 0, 1));
}

}  // namespace
