#include "form/conversion/conversion.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "copy/read_ahead.h"
#include "form/ui/ui.h"
#include "format/cipher.h"
#include "platform/files/form_files.h"
#include "platform/terminal/terminal_device.h"
#include "support/other_terminal.h"
#include "support/screen.h"
#include "support/temp_folder.h"

namespace domavex {
namespace {

using test::Bytes;
using test::PresentedRow;

constexpr PcKey kEnter{13, 0};
constexpr PcKey kEsc{27, 0};
constexpr PcKey kF3{0, scan::F3};

// Screen rows and columns of a run window offset (c, r).
constexpr int Column(int c) { return 4 + c; }
constexpr int Row(int r) { return 4 + r; }

Bytes Encrypted(const Bytes& plain, int16_t variant) {
  Bytes out = plain;
  EncryptBlock(out.data(), out.size(), variant);
  return out;
}

// Up to most of what a non-blocking reader has, added to received.
void ReadSome(int reader, size_t most, Bytes& received) {
  Bytes piece(most);
  const ssize_t got = ::read(reader, piece.data(), piece.size());
  if (got > 0) received.insert(received.end(), piece.begin(), piece.begin() + got);
}

class RunTest : public ::testing::Test {
 protected:
  RunTest() {
    conversion.form.cipherVariant = 3;
    conversion.form.decryptionMethod = "A";
    conversion.form.codingType = "A3";
    conversion.form.plainFileName = dir.Name("klar.txt");
    conversion.form.cipherFileName = dir.Name("geheim.zul");
  }

  std::filesystem::path PlainPath() const { return conversion.form.plainFileName; }
  std::filesystem::path CipherPath() const { return conversion.form.cipherFileName; }

  void Encrypt(const Bytes& plain) {
    test::WriteBytes(PlainPath(), plain);
    conversion.form.conversionMode = "V";
    conversion.form.sourceFileSize = static_cast<int64_t>(plain.size());
    Run();
  }

  void Decrypt() {
    conversion.form.conversionMode = "E";
    conversion.form.sourceFileSize = static_cast<int64_t>(std::filesystem::file_size(CipherPath()));
    Run();
  }

  void Run() {
    conversion.run = RunState{};
    RunConversion(ui, conversion);
  }

  std::string Shown(int c, int r, size_t width) const {
    return PresentedRow(terminal, Row(r), Column(c), Column(c) + static_cast<int>(width) - 1);
  }
  std::string ShownMarkers() const { return Shown(0, 14, 73); }

  // The target becomes a named pipe with a reader that never blocks: the
  // reader's descriptor, or -1 when there is none.
  int PipeTargetReader() {
    const auto pipe = dir.Path("rohr");
    if (::mkfifo(pipe.c_str(), 0600) != 0) return -1;
    conversion.form.cipherFileName = dir.Name("rohr");
    return ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  }

  test::TempFolder dir;
  ScriptedTerminal terminal;
  Ui ui{terminal};
  Conversion conversion;
};

Bytes HeaderA3() {
  Bytes header(kHeaderSize, 0);
  const uint8_t first[] = {'Z', 'U', 'L', 2, 0, 0, 0, 3};
  std::copy(std::begin(first), std::end(first), header.begin());
  return header;
}

// What the closing pause presents: the run window with its final state.
TEST_F(RunTest, EncryptingShowsCountAndMarkersAndWritesHeaderAndBytes) {
  struct Case {
    size_t size;
    std::string markers;
  };
  const Case cases[] = {
      {1, std::string(73, ' ')},
      {100, "@" + std::string(72, ' ')},
      {7200, "@ " + std::string(69, '@') + "  "},
  };
  for (const Case& c : cases) {
    const Bytes plain = test::RandomBytes(c.size, static_cast<uint32_t>(c.size));
    ui.keyState = KeyState::Help;
    terminal.ClearTones();
    const uint64_t start = terminal.NowMilliseconds();
    Encrypt(plain);

    Bytes expected = HeaderA3();
    const Bytes body = Encrypted(plain, 3);
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(test::ReadBytes(CipherPath()), expected) << c.size;
    EXPECT_EQ(conversion.run.bytesConverted, static_cast<int64_t>(c.size));
    EXPECT_EQ(Shown(1, 12, 36), "Anzahl der Verschlüsselten Zeichen: ");
    EXPECT_EQ(Shown(1, 16, 34), "Unterbrechung mit beliebiger Taste");
    EXPECT_EQ(Shown(50, 12, std::to_string(c.size).size() + 1), std::to_string(c.size) + " ");
    EXPECT_EQ(Shown(50, 11, std::to_string(c.size).size() + 1), std::to_string(c.size) + " ");
    EXPECT_EQ(ShownMarkers(), c.markers) << c.size;
    EXPECT_EQ(Shown(10, 15, 24), "Verschlüsselung Beendet!");
    EXPECT_EQ(terminal.BeepCount(), 1);
    EXPECT_GE(terminal.NowMilliseconds() - start, 1040u) << "beep and closing pause";
    EXPECT_EQ(ui.keyState, KeyState::Help) << "no question, key state as found";
    EXPECT_TRUE(ui.windows.Empty());
  }
}

TEST_F(RunTest, RunWindowTexts) {
  terminal.PressAfterPolls({'n', 0}, 0);  // opens the question after the first byte
  terminal.SetBeforeKeyHook([&] {
    const Console& c = ui.console;
    EXPECT_NE(test::ScreenRow(c, 3, 3, 77).find("Verschlüsselung läuft"), std::string::npos);
    EXPECT_EQ(test::ScreenRow(c, Row(9), Column(1), Column(38)),
              "Es läuft die Verschlüsselung der Datei");
    EXPECT_EQ(test::ScreenRow(c, Row(10), Column(1),
                              Column(1) + static_cast<int>(PlainPath().string().size())),
              PlainPath().string() + "!");
    EXPECT_EQ(test::ScreenRow(c, Row(11), Column(1), Column(37)),
              "Größe der zu verschlüsselnden Datei: ");
    // White backgrounds show as the toolkit's light grey.
    EXPECT_EQ(test::AttributeAt(c, Column(1), Row(9)), 0x70);
    // The question window (10,18)-(70,23), white on blue.
    EXPECT_EQ(test::ScreenRow(c, 20, 21, 45), "Verschlüsselung Beenden? ");
    EXPECT_EQ(test::AttributeAt(c, 21, 20), 0x1F);
  });
  Encrypt(Bytes(500, 1));
  EXPECT_EQ(conversion.run.bytesConverted, 500);
}

TEST_F(RunTest, DecryptingShowsFullSizeWithHeaderAndGivesThePlainBytesBack) {
  const Bytes plain = test::RandomBytes(7200, 1);
  Encrypt(plain);
  std::filesystem::remove(PlainPath());
  conversion.form.cipherVariant = 3;
  Decrypt();
  EXPECT_EQ(test::ReadBytes(PlainPath()), plain);
  EXPECT_EQ(Shown(50, 11, 22), "7280      (mit Header)");
  EXPECT_EQ(Shown(1, 12, 36), "Anzahl der entschlüsselten Zeichen: ");
  EXPECT_EQ(Shown(50, 12, 5), "7200 ");
  EXPECT_EQ(Shown(1, 9, 39), "Es läuft die Entschlüsselung der Datei ");
  EXPECT_EQ(Shown(10, 15, 24), "Entschlüsselung Beendet!");
  EXPECT_EQ(conversion.header.headerVersion, 2);
}

TEST_F(RunTest, VersionOneIsDecryptedWithVariantOne) {
  const Bytes plain = test::RandomBytes(1000, 2);
  Bytes file = HeaderA3();
  file[3] = 1;
  file[7] = 5;
  const Bytes body = Encrypted(plain, 1);
  file.insert(file.end(), body.begin(), body.end());
  test::WriteBytes(CipherPath(), file);
  conversion.form.cipherVariant = 5;
  Decrypt();
  EXPECT_EQ(test::ReadBytes(PlainPath()), plain);
}

// A key waiting from the start is seen after the first byte.
TEST_F(RunTest, EnterStopsAfterTheFirstByte) {
  terminal.Press(kEnter);
  const Bytes plain = test::RandomBytes(7200, 3);
  Encrypt(plain);
  EXPECT_TRUE(conversion.run.runInterrupted);
  EXPECT_EQ(conversion.run.bytesConverted, 1);
  const Bytes target = test::ReadBytes(CipherPath());
  ASSERT_EQ(target.size(), kHeaderSize + 1);
  EXPECT_EQ(target[80], Encrypted({plain[0]}, 3)[0]);
  EXPECT_EQ(ui.keyState, KeyState::Accept);
  EXPECT_EQ(Shown(10, 15, 24), "Verschlüsselung Beendet!");
}

// A scripted terminal seen from outside: its clock can move on with every
// reading, as wall time does while files are read, its presents can be
// checked, and its keyboard poll can end the program, as a signal does.
class WatchedTerminal final : public TerminalDevice {
 public:
  ScriptedTerminal inner;
  uint64_t tickMs = 0;
  int pollsBeforeEnd = -1;
  std::function<void(const ScreenCells&)> onPresent;
  std::function<void()> onPoll;
  std::function<void()> onFileWait;
  uint64_t polls = 0;

  void Present(const ScreenCells& cells, int column, int row) override {
    if (onPresent) onPresent(cells);
    inner.Present(cells, column, row);
  }
  bool KeyWaiting() override {
    ++polls;
    if (onPoll) onPoll();
    if (pollsBeforeEnd-- == 0) throw ProgramExit{0};
    return inner.KeyWaiting();
  }
  PcKey ReadKey() override { return inner.ReadKey(); }
  void WaitForFile(const FileReadiness& readiness) override {
    if (onFileWait) onFileWait();
    inner.WaitForFile(readiness);
  }
  uint64_t NowMilliseconds() override { return inner.NowMilliseconds() + (elapsedMs_ += tickMs); }
  void Sleep(int milliseconds) override { inner.Sleep(milliseconds); }
  void StartTone(int hertz) override { inner.StartTone(hertz); }
  void StopTone() override { inner.StopTone(); }

 private:
  uint64_t elapsedMs_ = 0;
};

// The marker row as counting one byte at a time leaves it.
std::string MarkerRowFor(int64_t count) {
  std::string row(73, ' ');
  int column = 0;
  for (int64_t k = 1; k <= count / 100; ++k) {
    row[static_cast<size_t>(column)] = '@';
    row[static_cast<size_t>(column) + 1] = ' ';
    column = column >= 70 ? 0 : column + 1;
  }
  return row;
}

std::string CellsText(const ScreenCells& cells, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    AppendUtf8(text,
               kCp437ToUnicode[cells[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)]
                                   .character]);
  }
  return text;
}

// Whenever the screen is presented, it shows exactly what was converted;
// at a stop, the target then holds exactly that.
TEST_F(RunTest, NoGoesOnAndTheNextKeyAsksAgain) {
  const Bytes plain = test::RandomBytes(3 * kBlockSize + 5000, 4);
  terminal.Type("n");
  terminal.PressAfterPolls({'j', 0}, 1);
  int questions = 0;
  terminal.SetBeforeKeyHook([&] {
    ++questions;
    const std::string count = std::to_string(conversion.run.bytesConverted);
    EXPECT_EQ(
        PresentedRow(terminal, Row(12), Column(50), Column(50) + static_cast<int>(count.size())),
        count + " ");
    EXPECT_EQ(PresentedRow(terminal, 20, 21, 45), "Verschlüsselung Beenden? ");
  });
  Encrypt(plain);
  EXPECT_EQ(questions, 2);
  EXPECT_TRUE(conversion.run.runInterrupted);
  EXPECT_GT(conversion.run.bytesConverted, 1);
  EXPECT_LT(conversion.run.bytesConverted, static_cast<int64_t>(plain.size()));
  const Bytes target = test::ReadBytes(CipherPath());
  ASSERT_EQ(static_cast<int64_t>(target.size()), 80 + conversion.run.bytesConverted);
  const Bytes counted(plain.begin(), plain.begin() + conversion.run.bytesConverted);
  EXPECT_TRUE(std::equal(target.begin() + 80, target.end(), Encrypted(counted, 3).begin()));
}

// Here every clock reading takes 5 ms, as on a slow disk: the blocks get
// smaller so that the keyboard is polled often, and each present on the
// way shows the true count and marker row.
TEST_F(RunTest, EveryPresentShowsTheTrueCountAndMarkers) {
  WatchedTerminal watched;
  watched.tickMs = 5;
  Ui watchedUi(watched);
  const Bytes plain = test::RandomBytes(400'000, 10);
  int checked = 0;
  watched.onPresent = [&](const ScreenCells& cells) {
    if (watchedUi.windows.Depth() != 1 ||
        CellsText(cells, Row(12), Column(1), Column(6)) != "Anzahl")
      return;
    ++checked;
    const int64_t count = conversion.run.bytesConverted;
    const std::string digits = std::to_string(count);
    EXPECT_EQ(CellsText(cells, Row(12), Column(50), Column(50) + static_cast<int>(digits.size())),
              digits + " ");
    EXPECT_EQ(CellsText(cells, Row(14), Column(0), Column(72)), MarkerRowFor(count)) << count;
  };
  test::WriteBytes(PlainPath(), plain);
  conversion.form.conversionMode = "V";
  RunConversion(watchedUi, conversion);
  EXPECT_EQ(conversion.run.bytesConverted, static_cast<int64_t>(plain.size()));
  EXPECT_GT(checked, 20);
  EXPECT_GE(watched.polls, plain.size() / 4096) << "slow blocks shrink to a few KiB";
}

TEST_F(RunTest, EscAndF3GoOnAndLeaveTheirKeyState) {
  struct Case {
    PcKey key;
    KeyState expected;
  };
  for (const Case& c : {Case{kEsc, KeyState::Escape}, Case{kF3, KeyState::EndKey}}) {
    terminal.Press(c.key);
    Encrypt(Bytes(7200, 9));
    EXPECT_FALSE(conversion.run.runInterrupted);
    EXPECT_EQ(conversion.run.bytesConverted, 7200);
    EXPECT_EQ(ui.keyState, c.expected);
  }
}

TEST_F(RunTest, ExistingTargetIsOverwritten) {
  test::WriteBytes(CipherPath(), Bytes(100'000, 0xEE));
  Encrypt(Bytes(100, 0));
  EXPECT_EQ(std::filesystem::file_size(CipherPath()), 180u);
}

TEST_F(RunTest, EmptySourceRunsToTheNormalEnd) {
  Encrypt({});
  EXPECT_EQ(test::ReadBytes(CipherPath()), HeaderA3());
  EXPECT_EQ(Shown(10, 15, 24), "Verschlüsselung Beendet!");
  EXPECT_EQ(terminal.BeepCount(), 1);

  terminal.ClearTones();
  Decrypt();
  EXPECT_TRUE(std::filesystem::exists(PlainPath()));
  EXPECT_EQ(std::filesystem::file_size(PlainPath()), 0u);
  EXPECT_EQ(Shown(50, 12, 2), "0 ");
  EXPECT_EQ(Shown(10, 15, 24), "Entschlüsselung Beendet!");
  EXPECT_EQ(terminal.BeepCount(), 1);
  EXPECT_TRUE(ui.windows.Empty());
}

// The source changed after the form looked up its size: the run window
// shows the size of what it converts.
TEST_F(RunTest, RunWindowShowsTheSizeOfTheSourceItOpens) {
  test::WriteBytes(PlainPath(), Bytes(1000, 7));
  conversion.form.conversionMode = "V";
  conversion.form.sourceFileSize = 20000;
  Run();
  EXPECT_EQ(Shown(50, 11, 5), "1000 ");
  EXPECT_EQ(Shown(50, 12, 5), "1000 ");

  conversion.form.conversionMode = "E";
  conversion.form.sourceFileSize = 20000;
  Run();
  EXPECT_EQ(Shown(50, 11, 5), "1080 ");
}

// The encrypted file changed after page 3 accepted its header: a file cut
// below its header, or one that is foreign now, is refused and the plain
// file is neither created nor cut.
TEST_F(RunTest, HeaderNoLongerValidLeavesThePlainFileAlone) {
  const Bytes old = test::RandomBytes(300, 9);
  const Bytes header = HeaderA3();
  Bytes foreign = header;
  foreign[0] = 'X';
  foreign.resize(500, 1);
  for (const Bytes& cipher : {Bytes(header.begin(), header.begin() + 40), foreign}) {
    test::WriteBytes(CipherPath(), cipher);
    test::WriteBytes(PlainPath(), old);
    terminal.Type(" ");
    bool boxSeen = false;
    terminal.SetBeforeKeyHook([&] {
      boxSeen = test::ScreenRow(ui.console, 5, 10, 70).find("Falsche Datei") != std::string::npos;
    });
    Decrypt();
    EXPECT_TRUE(boxSeen) << cipher.size();
    EXPECT_EQ(test::ReadBytes(PlainPath()), old) << cipher.size();
    EXPECT_EQ(conversion.run.bytesConverted, 0);
    EXPECT_TRUE(ui.windows.Empty());
  }
}

TEST_F(RunTest, RefusesATargetThatIsItsOwnSource) {
  const Bytes original = test::RandomBytes(5000, 5);
  test::WriteBytes(dir.Path("quelle"), original);
  std::filesystem::create_hard_link(dir.Path("quelle"), dir.Path("zweiter-name"));
  std::filesystem::create_symlink(dir.Path("quelle"), dir.Path("verweis"));
  std::filesystem::create_directory(dir.Path("unter"));
  struct Case {
    const char* mode;
    Text target;
  };
  const Case cases[] = {
      {"V", dir.Name("quelle")},
      {"V", dir.Name("unter/../quelle")},
      {"V", dir.Name("zweiter-name")},
      {"E", dir.Name("verweis")},
  };
  for (const Case& c : cases) {
    conversion.form.conversionMode = c.mode;
    (c.mode == kEncrypt ? conversion.form.plainFileName : conversion.form.cipherFileName) =
        dir.Name("quelle");
    (c.mode == kEncrypt ? conversion.form.cipherFileName : conversion.form.plainFileName) =
        c.target;
    terminal.ClearTones();
    terminal.Type(" ");
    bool boxSeen = false;
    terminal.SetBeforeKeyHook([&] {
      boxSeen = true;
      EXPECT_NE(test::ScreenRow(ui.console, 10, 8, 72).find("STOP"), std::string::npos);
      EXPECT_EQ(test::ScreenRow(ui.console, 12, 10, 54),
                "Quelldatei und Zieldatei sind dieselbe Datei!");
      EXPECT_EQ(test::AttributeAt(ui.console, 10, 12), 0x04);
    });
    Run();
    EXPECT_TRUE(boxSeen) << c.target;
    EXPECT_EQ(terminal.BeepCount(), 1);
    EXPECT_EQ(test::ReadBytes(dir.Path("quelle")), original) << c.target;
    EXPECT_EQ(conversion.run.bytesConverted, 0);
    EXPECT_TRUE(ui.windows.Empty());
  }
}

TEST_F(RunTest, FullDiskEndsWithRunTimeError101) {
  const Bytes plain = test::RandomBytes(3000, 6);
  conversion.form.cipherFileName = "/dev/full";
  try {
    Encrypt(plain);
    ADD_FAILURE() << "no run-time error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.code, 101);
  }
  EXPECT_EQ(test::ReadBytes(PlainPath()), plain);
}

TEST_F(RunTest, ProgramEndDuringTheRunLeavesEveryCountedByteWritten) {
  for (const int polls : {0, 1, 2}) {
    WatchedTerminal ending;
    ending.pollsBeforeEnd = polls;
    Ui endingUi(ending);
    const Bytes plain = test::RandomBytes(2 * kBlockSize + 10, 7);
    test::WriteBytes(PlainPath(), plain);
    conversion.form.conversionMode = "V";
    conversion.run = RunState{};
    EXPECT_THROW(RunConversion(endingUi, conversion), ProgramExit);
    const Bytes target = test::ReadBytes(CipherPath());
    ASSERT_GT(conversion.run.bytesConverted, 0);
    EXPECT_EQ(static_cast<int64_t>(target.size()), 80 + conversion.run.bytesConverted) << polls;
  }
}

// A source cut short by someone else during the run ends it at its new
// end: no crash, and the target holds the header and every counted byte.
TEST_F(RunTest, SourceCutShortDuringTheRunEndsAtItsNewEnd) {
  WatchedTerminal cutting;
  Ui cuttingUi(cutting);
  const Bytes plain = test::RandomBytes(4 * kBlockSize, 13);
  const auto newEnd = static_cast<int64_t>(kBlockSize + 1000);
  test::WriteBytes(PlainPath(), plain);
  cutting.onPoll = [&] {
    if (cutting.polls == 2)
      std::filesystem::resize_file(PlainPath(), static_cast<uintmax_t>(newEnd));
  };
  conversion.form.conversionMode = "V";
  RunConversion(cuttingUi, conversion);
  EXPECT_FALSE(conversion.run.runInterrupted);
  EXPECT_EQ(conversion.run.bytesConverted, newEnd);
  const Bytes target = test::ReadBytes(CipherPath());
  ASSERT_EQ(static_cast<int64_t>(target.size()), 80 + newEnd);
  const Bytes kept(plain.begin(), plain.begin() + newEnd);
  EXPECT_TRUE(std::equal(target.begin() + 80, target.end(), Encrypted(kept, 3).begin()));
}

// From copy::kOverlapFrom on, the copy engine's readers read and convert
// ahead of the run's thread, which writes, counts and polls between blocks
// as its own loop does.
const Bytes& LargePlain() {
  static const Bytes plain =
      test::RandomBytes(static_cast<size_t>(copy::kOverlapFrom) + 3 * kBlockSize + 4321, 21);
  return plain;
}

size_t ThreadsNow() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

// Each present shows the true count and marker row, the target is the
// whole conversion, and decrypting gives the bytes back: with the readers
// ahead throughout, also when blocks turn slow (every clock reading 5 ms
// from the tenth poll on, 1 ms before), which keeps them going.
TEST_F(RunTest, ALargeFileGoesThroughReadersAheadWithTheScreenExact) {
  const Bytes& plain = LargePlain();
  for (const bool turnsSlow : {false, true}) {
    WatchedTerminal watched;
    watched.tickMs = 1;  // the console presents by its clock
    Ui watchedUi(watched);
    const size_t threadsBefore = ThreadsNow();
    size_t threadsSeen = 0;
    watched.onPoll = [&] {
      threadsSeen = std::max(threadsSeen, ThreadsNow());
      if (turnsSlow && watched.polls == 10) watched.tickMs = 5;
    };
    int checked = 0;
    watched.onPresent = [&](const ScreenCells& cells) {
      if (watchedUi.windows.Depth() != 1 ||
          CellsText(cells, Row(12), Column(1), Column(6)) != "Anzahl")
        return;
      ++checked;
      const std::string digits = std::to_string(conversion.run.bytesConverted);
      EXPECT_EQ(CellsText(cells, Row(12), Column(50), Column(50) + static_cast<int>(digits.size())),
                digits + " ");
      EXPECT_EQ(CellsText(cells, Row(14), Column(0), Column(72)),
                MarkerRowFor(conversion.run.bytesConverted));
    };
    test::WriteBytes(PlainPath(), plain);
    conversion.form.conversionMode = "V";
    conversion.run = RunState{};
    RunConversion(watchedUi, conversion);
    EXPECT_EQ(conversion.run.bytesConverted, static_cast<int64_t>(plain.size()));
    EXPECT_GT(threadsSeen, threadsBefore) << "readers ahead";
    EXPECT_GT(checked, 5);
    const Bytes target = test::ReadBytes(CipherPath());
    ASSERT_EQ(target.size(), 80 + plain.size());
    EXPECT_TRUE(std::equal(target.begin(), target.begin() + 80, HeaderA3().begin()));
    EXPECT_TRUE(std::equal(target.begin() + 80, target.end(), Encrypted(plain, 3).begin()));

    std::filesystem::remove(PlainPath());
    Decrypt();
    EXPECT_EQ(conversion.run.bytesConverted, static_cast<int64_t>(plain.size()));
    EXPECT_EQ(test::ReadBytes(PlainPath()), plain) << turnsSlow;
  }
}

// Whatever ends the run while the readers are ahead (a key answered "j",
// the program's end, the source cut short), the target holds the header
// and exactly the counted bytes, and nothing read ahead of them.
TEST_F(RunTest, ALargeFileEndedAheadHoldsExactlyTheCountedBytes) {
  const Bytes& plain = LargePlain();
  const auto newEnd = static_cast<int64_t>(12 << 20) + 777;
  enum class End { Stop, ProgramEnd, Cut };
  for (const End how : {End::Stop, End::ProgramEnd, End::Cut}) {
    WatchedTerminal watched;
    Ui watchedUi(watched);
    if (how == End::Stop) watched.inner.PressAfterPolls({'j', 0}, 30);
    if (how == End::ProgramEnd) watched.pollsBeforeEnd = 30;
    watched.onPoll = [&] {
      if (how == End::Cut && watched.polls == 10)
        std::filesystem::resize_file(PlainPath(), static_cast<uintmax_t>(newEnd));
    };
    test::WriteBytes(PlainPath(), plain);
    conversion.form.conversionMode = "V";
    conversion.run = RunState{};
    if (how == End::ProgramEnd) {
      EXPECT_THROW(RunConversion(watchedUi, conversion), ProgramExit);
    } else {
      RunConversion(watchedUi, conversion);
    }
    const int64_t counted = conversion.run.bytesConverted;
    EXPECT_EQ(conversion.run.runInterrupted, how == End::Stop);
    if (how == End::Cut) {
      EXPECT_EQ(counted, newEnd);
    }
    // Past the run's first byte: the polls are those between the readers'
    // blocks and those while it waits for them, however many of each.
    EXPECT_GT(counted, 1);
    EXPECT_LT(counted, static_cast<int64_t>(plain.size()));
    const Bytes target = test::ReadBytes(CipherPath());
    ASSERT_EQ(static_cast<int64_t>(target.size()), 80 + counted) << static_cast<int>(how);
    const Bytes kept(plain.begin(), plain.begin() + counted);
    EXPECT_TRUE(std::equal(target.begin() + 80, target.end(), Encrypted(kept, 3).begin()));
  }
}

// A pipe whose reader reads nothing keeps the run waiting with its window
// on screen; a key there asks the stop question, and the stopped run has
// counted exactly the bytes the pipe took.
TEST_F(RunTest, KeyDuringTheWaitForAFullPipeStopsWithTheCountOfWhatItTook) {
  const int reader = PipeTargetReader();
  ASSERT_GE(reader, 0);
  terminal.PressAt({'j', 0}, 5000);
  const Bytes plain = test::RandomBytes(4 * kBlockSize, 16);
  Encrypt(plain);
  EXPECT_TRUE(conversion.run.runInterrupted);
  EXPECT_EQ(terminal.PendingKeys(), 0u);
  Bytes inPipe(8 * kBlockSize);
  const ssize_t got = ::read(reader, inPipe.data(), inPipe.size());
  ::close(reader);
  ASSERT_GT(got, 80);
  inPipe.resize(static_cast<size_t>(got));
  const int64_t count = got - 80;
  EXPECT_EQ(conversion.run.bytesConverted, count);
  EXPECT_LT(count, static_cast<int64_t>(plain.size()));
  EXPECT_EQ(Bytes(inPipe.begin(), inPipe.begin() + 80), HeaderA3());
  EXPECT_EQ(Bytes(inPipe.begin() + 80, inPipe.end()),
            Encrypted(Bytes(plain.begin(), plain.begin() + count), 3));
  EXPECT_EQ(Shown(50, 12, std::to_string(count).size()), std::to_string(count));
}

// A slow reader: the pipe fills, and the run waits for it again and
// again. Every present of the run window shows what the pipe has taken,
// not what whole blocks have, and the pipe ends up with everything.
TEST_F(RunTest, ThePipesCountFollowsWhatItTookAtEveryWait) {
  const int reader = PipeTargetReader();
  ASSERT_GE(reader, 0);
  Bytes received;
  WatchedTerminal slow;
  Ui slowUi(slow);
  int waits = 0;
  slow.onFileWait = [&] {
    ++waits;
    ReadSome(reader, 20'000, received);
  };
  int checked = 0;
  slow.onPresent = [&](const ScreenCells& cells) {
    if (slowUi.windows.Depth() != 1 || CellsText(cells, Row(12), Column(1), Column(6)) != "Anzahl")
      return;
    ++checked;
    int inPipe = 0;
    ASSERT_EQ(::ioctl(reader, FIONREAD, &inPipe), 0);
    const auto taken = static_cast<int64_t>(received.size()) + inPipe - 80;
    const std::string digits = std::to_string(taken);
    EXPECT_EQ(CellsText(cells, Row(12), Column(50), Column(50) + static_cast<int>(digits.size())),
              digits + " ");
    EXPECT_EQ(CellsText(cells, Row(14), Column(0), Column(72)), MarkerRowFor(taken)) << taken;
  };
  const Bytes plain = test::RandomBytes(4 * kBlockSize, 17);
  test::WriteBytes(PlainPath(), plain);
  conversion.form.conversionMode = "V";
  RunConversion(slowUi, conversion);
  ReadSome(reader, 8 * kBlockSize, received);
  ::close(reader);
  EXPECT_GT(waits, 20);
  EXPECT_GE(checked, waits);
  EXPECT_EQ(conversion.run.bytesConverted, static_cast<int64_t>(plain.size()));
  Bytes expected = HeaderA3();
  const Bytes body = Encrypted(plain, 3);
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(received, expected);
}

// The program ends (a signal) while a slow reader keeps the run waiting:
// the pipe holds the header and the bytes counted, each once, and nothing
// that was not counted.
TEST_F(RunTest, ProgramEndDuringThePipesWaitWritesNothingTwice) {
  const int reader = PipeTargetReader();
  ASSERT_GE(reader, 0);
  Bytes received;
  WatchedTerminal ending;
  ending.onFileWait = [&] { ReadSome(reader, 20'000, received); };
  ending.pollsBeforeEnd = 5;  // a few waits into the second block
  Ui endingUi(ending);
  const Bytes plain = test::RandomBytes(4 * kBlockSize, 18);
  test::WriteBytes(PlainPath(), plain);
  conversion.form.conversionMode = "V";
  EXPECT_THROW(RunConversion(endingUi, conversion), ProgramExit);
  ReadSome(reader, 8 * kBlockSize, received);
  ::close(reader);
  const int64_t count = conversion.run.bytesConverted;
  ASSERT_GT(count, 20'000);
  ASSERT_EQ(static_cast<int64_t>(received.size()), 80 + count);
  Bytes expected = HeaderA3();
  const Bytes body = Encrypted(Bytes(plain.begin(), plain.begin() + count), 3);
  expected.insert(expected.end(), body.begin(), body.end());
  EXPECT_EQ(received, expected);
}

// An idle device as source (another terminal): the run converts what it
// gives and waits for more with its window on screen, until a key stops it.
TEST_F(RunTest, KeyDuringTheWaitForAnIdleSourceStopsAfterWhatItGave) {
  test::OtherTerminal other;
  if (other.Name().empty()) GTEST_SKIP() << "no pseudo-terminals here";
  other.Type("Hallo\n");
  conversion.form.plainFileName = other.Name();
  conversion.form.conversionMode = "V";
  terminal.PressAt({'j', 0}, 5000);
  Run();
  EXPECT_TRUE(conversion.run.runInterrupted);
  const Bytes said = {'H', 'a', 'l', 'l', 'o', '\n'};
  Bytes expected = HeaderA3();
  const Bytes encrypted = Encrypted(said, 3);
  expected.insert(expected.end(), encrypted.begin(), encrypted.end());
  EXPECT_EQ(test::ReadBytes(CipherPath()), expected);
  EXPECT_EQ(Shown(50, 12, 2), "6 ");
}

TEST(RoundTrip, DecryptingWhatWasEncryptedGivesTheBytesBack) {
  const Bytes large = test::RandomBytes(3'000'017, 8);
  for (const size_t size : {size_t{0}, size_t{1}, size_t{100}, size_t{7200}, large.size()}) {
    const Bytes plain(large.begin(), large.begin() + static_cast<std::ptrdiff_t>(size));
    for (int16_t variant = 1; variant <= 9; ++variant) {
      test::TempFolder dir;
      ScriptedTerminal terminal;
      Ui ui(terminal);
      Conversion conversion;
      conversion.form.cipherVariant = variant;
      conversion.form.decryptionMethod = "D";
      conversion.form.codingType = Text("A") + static_cast<char>('0' + variant);
      conversion.form.plainFileName = dir.Name("klar");
      conversion.form.cipherFileName = dir.Name("geheim");
      test::WriteBytes(dir.Path("klar"), plain);
      conversion.form.conversionMode = "V";
      RunConversion(ui, conversion);
      std::filesystem::remove(dir.Path("klar"));
      conversion.form.conversionMode = "E";
      conversion.run = RunState{};
      RunConversion(ui, conversion);
      ASSERT_EQ(test::ReadBytes(dir.Path("klar")), plain) << size << " bytes, variant " << variant;
      EXPECT_EQ(conversion.form.decryptionMethod, "D");
      EXPECT_EQ(conversion.header.headerCodingType, conversion.form.codingType);
    }
  }
}

}  // namespace
}  // namespace domavex
