// ReadHeader on any first bytes of a file: its verdict must be the
// header rule's, the "Falsche Datei" box must come exactly for a refusal
// and take its one key, and the window stack must be left as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "form/conversion/header_check.h"
#include "form/ui/ui.h"
#include "fuzz_support.h"
#include "platform/files/form_files.h"
#include "platform/terminal/scripted_terminal.h"

namespace {

using domavex::fuzz::Require;

// The rule, read straight from the bytes: 80 of them, "ZUL", version 1 or
// 2, minor 0, for version 2 a coding type A1 to A9, and for direct entry a
// letter A to J and a digit 1 to 9.
bool ExpectedValid(const uint8_t* data, size_t size) {
  if (size < domavex::kHeaderSize) return false;
  if (data[0] != 'Z' || data[1] != 'U' || data[2] != 'L' || data[4] != 0) return false;
  const bool typeable = data[6] <= 9 && data[7] >= 1 && data[7] <= 9;
  if (data[5] != 0 && !typeable) return false;
  if (data[3] == 1) return true;
  return data[3] == 2 && data[6] == 0 && data[7] >= 1 && data[7] <= 9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace domavex;
  static const std::string path = fuzz::ScratchDirectory() + "/header";
  fuzz::WriteBytes(path, data, size);

  ScriptedTerminal terminal;
  terminal.Type("x");  // for the "Falsche Datei" box
  terminal.SetPollLimit(1000);
  Ui ui{terminal};
  const WindowState before = ui.console.SaveWindowState();
  HeaderState header;
  header.headerVersion = 7;  // a value no header sets
  FormValues form;
  InputFile file;
  IoResult result;
  Require(file.OpenPathGuarded(path, result), "cannot open the scratch file");

  bool valid = false;
  try {
    valid = ReadHeader(ui, header, form, file);
  } catch (const ScriptExhausted&) {
    Require(false, "ReadHeader wanted more than one key");
  } catch (const RunTimeError&) {
    Require(false, "ReadHeader ended with a run-time error");
  }

  const bool expected = ExpectedValid(data, size);
  Require(valid == expected, "verdict differs from the header rule");
  Require(terminal.PendingKeys() == (expected ? 1u : 0u),
          "box shown for a valid header or missing for a foreign one");
  Require(ui.windows.Empty(), "window stack not empty afterwards");
  Require(ui.console.SaveWindowState() == before, "console window or cursor not restored");
  uint8_t next = 0;
  const bool more = file.Read(&next, 1) == 1;
  Require(more == (size > kHeaderSize) && (!more || next == data[kHeaderSize]),
          "the file is not left at byte 81");
  if (size >= kHeaderSize) {
    Require(form.decryptionMethod == (data[5] == 0 ? kAutomatic : kDirectEntry),
            "method not taken from byte 6");
    const bool versionRead = data[3] == 1 || data[3] == 2;
    Require(header.headerVersion == (versionRead ? data[3] : 7), "version not taken from byte 4");
    if (data[6] <= 9 && data[7] >= 1 && data[7] <= 9) {
      const std::string codingType{static_cast<char>('A' + data[6]),
                                   static_cast<char>('0' + data[7])};
      Require(header.headerCodingType == codingType, "coding type not taken from bytes 7 and 8");
    }
  } else {
    Require(header.headerVersion == 7 && form.decryptionMethod.empty(),
            "fields taken from a short file");
  }
  return 0;
}
