// The form as its user runs it: the real domavex in a tmux pane of a tmux
// server of its own (its own -L socket), 80 x 25, encrypting a 1 GiB file
// beside cp of the same file, in shuffled order. The form is filled in
// untimed; the clock runs from the key that starts the run (the last one
// of the coding type) to the closing message on screen, which is looked
// for as fast as tmux gives the screen (a few milliseconds a look), and
// leaves out the fixed pause after it. The pane's program is started
// anew for every run, on a warm source and without a target.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "child_runs.h"

namespace {

namespace fs = std::filesystem;
using namespace domavex::bench;
using Clock = std::chrono::steady_clock;

// The form in tmux, its fastest run beside cp's.
constexpr double kFormInTmuxLimit = 0.6;
constexpr auto kScreenWait = std::chrono::seconds(60);

// What argv writes on standard output; a failure ends the benchmark.
std::string OutputOf(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execvp(args[0], args.data());
    std::_Exit(127);
  }
  ::close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed with status %d\n", args[0], status);
    std::exit(1);
  }
  return output;
}

// One tmux server on a socket of its own, with the program in its one pane;
// the server and its socket go with it.
class FormPane {
 public:
  FormPane(const fs::path& folder, const std::string& program)
      : socket_("domavex-bench-" + std::to_string(::getpid())), config_(folder / ".tmux.conf") {
    std::ofstream(config_) << "set -g escape-time 0\nset -g status off\n"
                              "set -g default-terminal tmux-256color\nset -g remain-on-exit on\n";
    Tmux({"-f", config_.string(), "new-session", "-d", "-s", "bench", "-x", "80", "-y", "25", "-c",
          folder.string(), "exec env -u LC_ALL LANG=C.UTF-8 " + program});
  }
  ~FormPane() { EndServer(); }
  FormPane(const FormPane&) = delete;
  FormPane& operator=(const FormPane&) = delete;

  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{"send-keys", "-t", "bench"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Tmux(argv);
  }
  // Looks at the screen again and again until text is on it.
  void WaitFor(const std::string& text) {
    const auto deadline = Clock::now() + kScreenWait;
    while (Tmux({"capture-pane", "-p", "-t", "bench"}).find(text) == std::string::npos) {
      if (Clock::now() > deadline) {
        std::fprintf(stderr, "the form did not show \"%s\"\n", text.c_str());
        EndServer();  // exit runs no destructor
        std::exit(1);
      }
    }
  }
  // The peak memory of the pane's program so far (VmHWM), in MiB.
  double PeakMiB() {
    const std::string pid = Tmux({"display", "-p", "-t", "bench", "#{pane_pid}"});
    std::ifstream status("/proc/" + std::to_string(std::stol(pid)) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
  }

 private:
  void EndServer() {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("tmux", "tmux", "-L", socket_.c_str(), "kill-server", nullptr);
      std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::error_code ignored;
    fs::remove(config_, ignored);
  }
  std::string Tmux(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"tmux", "-L", socket_});
    return OutputOf(argv);
  }

  std::string socket_;
  fs::path config_;
};

// One encryption typed into the form: source and target are names in
// folder.
ChildRun EncryptInForm(const fs::path& folder, const std::string& source,
                       const std::string& target) {
  fs::remove(folder / target);
  ::sync();
  FormPane pane(folder, DOMAVEX_PROGRAM);
  pane.WaitFor("WEITER MIT BELIEBIGER TASTE");
  pane.Keys({"Enter"});
  pane.WaitFor("Datei ver- oder entschlüsseln (V/E)");
  pane.Keys({"v"});
  pane.WaitFor("Name der zu verschlüsselenden Datei");
  pane.Keys({source, "Enter", target, "Enter"});
  pane.WaitFor("Eingabe des Verfahrens");
  pane.Keys({"a"});
  pane.WaitFor("Eingabe der Kodierungsart");
  pane.Keys({"a"});
  const auto start = Clock::now();
  pane.Keys({"7"});
  pane.WaitFor("Verschlüsselung Beendet!");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  pane.WaitFor("Noch eine Datei ver- oder entschlüsseln?");
  const double peak = pane.PeakMiB();
  pane.Keys({"n"});
  return {seconds, peak};
}

void BM_FormInTmuxVersusCp(benchmark::State& state) {
  const int64_t size = state.range(0) << 20;
  const fs::path folder = DataDir();
  const fs::path source = SourceFile(size);
  // The form's name fields take a short name.
  const fs::path plain = folder / "klar.bin";
  if (!fs::exists(plain)) fs::create_hard_link(source, plain);
  WarmUp(plain);
  const fs::path target = folder / "geheim.zul";
  CompareInShuffledOrder(
      state,
      {{"form", {}, {}, [&] { return EncryptInForm(folder, "klar.bin", "geheim.zul"); }},
       {"cp", {"/bin/cp", plain.string(), target.string()}}},
      size, {target}, {{"cp", 0, 1}});
  state.counters["cp_min_ratio_limit"] = kFormInTmuxLimit;
}

BENCHMARK(BM_FormInTmuxVersusCp)
    ->Arg(1024)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
