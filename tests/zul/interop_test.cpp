// The interactive program and zul read each other's files: the form on the
// scripted terminal, zul run for real, in the same folder.
#include <gtest/gtest.h>

#include "support/session_fixture.h"
#include "zul_runner.h"

namespace domavex::test {
namespace {

constexpr uint64_t kLater = 10'000'000;  // virtual ms: after the run has ended

class FormAndZul : public SessionTest, public ::testing::WithParamInterface<char> {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Enter();  // past the title screen
    WriteFile("klar.txt", kPlain);
  }
  bool DirectEntry() const { return GetParam() == 'd'; }
  std::vector<std::string> WithType(std::vector<std::string> args) const {
    args.insert(args.begin() + 1, {"-t", "a5"});
    if (DirectEntry() && args[0] == "encrypt") args.insert(args.begin() + 1, "-d");
    return args;
  }
  void NoOtherFile() { terminal.PressAt({'n', 0}, kLater); }

  // Every byte value, so that the key's carry shows everywhere.
  const std::string kPlain = [] {
    std::string bytes;
    for (int round = 0; round < 3; ++round) {
      for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    }
    return bytes;
  }();
};

TEST_P(FormAndZul, FormEncryptsTheSameBytesAsZulAndZulDecryptsThem) {
  Type("v");
  TypeLine("klar.txt");
  TypeLine("form.zul");
  Type(std::string(1, GetParam()));
  Type("a5");
  NoOtherFile();
  ASSERT_EQ(Run(), 0);
  ASSERT_EQ(RunZul(dir, {WithType({"encrypt", "-o", "zul.zul", "klar.txt"}), {}}).status, 0);
  EXPECT_EQ(ReadFile("form.zul"), ReadFile("zul.zul")) << "header and body byte for byte";
  EXPECT_EQ(static_cast<uint8_t>(ReadFile("zul.zul")[5]), DirectEntry() ? 1 : 0);
  ASSERT_EQ(RunZul(dir, {WithType({"decrypt", "-o", "zurueck.txt", "form.zul"}), {}}).status, 0);
  EXPECT_EQ(ReadFile("zurueck.txt"), kPlain);
}

TEST_P(FormAndZul, FormDecryptsWhatZulEncrypted) {
  ASSERT_EQ(RunZul(dir, {WithType({"encrypt", "-o", "zul.zul", "klar.txt"}), {}}).status, 0);
  Type("e");
  TypeLine("zurueck.txt");
  TypeLine("zul.zul");
  if (DirectEntry()) Type("a5");
  NoOtherFile();
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(ReadFile("zurueck.txt"), kPlain);
}

INSTANTIATE_TEST_SUITE_P(Methods, FormAndZul, ::testing::Values('a', 'd'), [](const auto& method) {
  return method.param == 'a' ? "Automatic" : "DirectEntry";
});

}  // namespace
}  // namespace domavex::test
