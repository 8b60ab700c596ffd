/*
 * Builds input files for tests, runs the zul program as a child process and collects its results.
 * RunZul passes standard input, output and error through files, not pipes, so the parent can
 * simply wait and read them afterwards. The file helpers serve both it and the tests, which can
 * compare what a run left behind with the bytes from Encrypted.
 */
#include "zul_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "format/cipher.h"

namespace domavex::test {

namespace fs = std::filesystem;

void WriteWhole(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no defined order, so sorting makes comparisons with a fixed list
  // possible.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Encrypted(const std::string& plain, uint8_t version, uint8_t method, uint8_t digit,
                      int16_t variant) {
  std::string file = "ZUL";
  file +=
      {static_cast<char>(version), '\0', static_cast<char>(method), '\0', static_cast<char>(digit)};
  // The 8 bytes so far are padded with 72 zeros; only the body after them is encrypted.
  file.resize(80, '\0');
  std::string body = plain;
  EncryptBlock(reinterpret_cast<uint8_t*>(body.data()), body.size(), variant);
  return file + body;
}

ZulResult RunZul(const fs::path& folder, const ZulRun& run) {
  // Kept apart from folder, so the capture files don't show up in NamesIn(folder).
  TempFolder io;
  const fs::path in = io.Path() / "in";
  const fs::path out = io.Path() / "out";
  const fs::path err = io.Path() / "err";
  if (run.input) WriteWhole(in, *run.input);
  std::vector<std::string> argv;
  if (run.asNobody) argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  argv.push_back(ZUL_PROGRAM);
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<char*> args;
  // The pointers reach into argv's strings, so argv must not change from here on.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Opened before setpriv switches user, so nobody needs no rights to these files.
    const int input = ::open(run.input ? in.c_str() : "/dev/null", O_RDONLY);
    const int output = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int error = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0 || error < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::umask(022);  // the permission tests count on it
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(error, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ZulResult result;
  // An end by SIGTERM (15) gives 143, as in a shell.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadWhole(out);
  result.err = ReadWhole(err);
  return result;
}

}  // namespace domavex::test
