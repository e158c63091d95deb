// One calculation calling RyxTavrel_Version, through the stand-in host's evaluator and the
// plug-in's registered callback with its prologue and epilogue, beside the same calculation
// calling a bare registered callback that answers the same text, for each state of the
// preferences file, those where it stands unread included; and the callbacks alone, as the
// host calls them. The plug-in is loaded from its bundle with dlopen and started like in the
// host, with a temporary HOME.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "loaded_plugin.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"

namespace {

constexpr char16_t kVersionAnswer[] = u"Ryx Tavrel v.2.1.0 (Ryx Core v.5.4.4.1)";

// The same answer without the plug-in's frame: what the host's own round trip costs.
fmx::errcode bareCallback(short, const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data& result) {
  const std::u16string answer = kVersionAnswer;
  fmx::TextAutoPtr text;
  text->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(answer.data()),
                                static_cast<fmx::uint32>(answer.size()));
  fmx::LocaleAutoPtr locale;
  result.SetAsText(*text, *locale);
  return 0;
}

// The plug-in started on the demo solution, shut down when the program ends.
class StartedPlugin {
 public:
  static StartedPlugin& get() {
    static StartedPlugin plugin;
    return plugin;
  }

  ryxhost::SqliteEngine& engine() { return *engine_; }
  const std::filesystem::path& home() const { return plugin_.home(); }
  const fmx::ExprEnv& environment() { return *environment_; }

  ~StartedPlugin() {
    plugin_.shutdown();
    ryxhost::setHostEngine(nullptr);
  }

 private:
  StartedPlugin() {
    hostdb::Status status;
    engine_ = ryxhost::openDemoSolution({}, &status);
    if (!engine_) throw std::runtime_error(status.message);
    ryxhost::setHostEngine(engine_);
    environment_ = ryxhost::newEnvironment(1);

    if (!plugin_.init()) throw std::runtime_error("init failed");
    registerBenchFunction(u"Bench_Bare", 0, -1, &bareCallback);
  }

 public:
  void savePreferences() { savePreferencesNow(*environment_); }

  // What stands at the preferences file's name, and how.
  enum class Preferences {
    Readable,            // a file of the user's
    NotUTF8,             // a file with a byte UTF-8 cannot give back: read part-way
    FolderOpenToOthers,  // the file in a folder others may change: not read
    AnotherUsersFile,    // another user's file: not read (needs the superuser to make)
    Pipe,                // a pipe: not read
    Folder,              // a folder: not read
  };

  // Puts the preferences there as `kind` says, dated two minutes ago, as in an earlier session:
  // the next call reads them (or finds why not), and from then on every call looks for a newer
  // file. False when this process cannot make them so.
  bool writeOldPreferences(Preferences kind = Preferences::Readable) {
    namespace fs = std::filesystem;
    const fs::path folder = home() / "Library/Preferences/Ryx/Ryx Tavrel/2.1";
    const fs::path file = folder / "Ryx Tavrel Prefs";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    fs::remove_all(file);
    switch (kind) {
      case Preferences::Pipe:
        if (mkfifo(file.c_str(), 0600) != 0) return false;
        break;
      case Preferences::Folder:
        fs::create_directory(file);
        break;
      case Preferences::NotUTF8:
        std::ofstream(file, std::ios::binary) << "Colour=\"red\"\rTok=\"caf\xE9\"";
        break;
      default:
        std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF" "Colour=\"red\"";
        break;
    }
    if (kind == Preferences::FolderOpenToOthers)
      fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    if (kind == Preferences::AnotherUsersFile && (geteuid() != 0 || chown(file.c_str(), 65534, 65534) != 0))
      return false;
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    fs::last_write_time(file, old);
    evaluate(u"RyxTavrel_Version( \"long\" )");
    return true;
  }

  void evaluate(const std::u16string& calculation) {
    ryxhost::HostValue value;
    engine_->evaluate(*environment_, calculation, &value);
  }

 private:
  LoadedPlugin plugin_;
  std::shared_ptr<ryxhost::SqliteEngine> engine_;
  ryxhost::Owned<fmx::ExprEnv> environment_;
};

void evaluate(benchmark::State& state, const std::u16string& calculation,
              const std::u16string& expected) {
  StartedPlugin& plugin = StartedPlugin::get();
  ryxhost::HostValue value;
  for (auto _ : state) {
    const hostdb::Status status =
        plugin.engine().evaluate(plugin.environment(), calculation, &value);
    benchmark::DoNotOptimize(status);
  }
  if (value.text != expected) state.SkipWithError("unexpected result");
}

void BM_HostTrivialCalculation(benchmark::State& state) {
  evaluate(state, u"\"Ryx Tavrel\" & \" v.2.1.0\"", u"Ryx Tavrel v.2.1.0");
}
BENCHMARK(BM_HostTrivialCalculation);

void BM_CalculationCallingBareCallback(benchmark::State& state) {
  evaluate(state, u"Bench_Bare( \"long\" )", kVersionAnswer);
}
BENCHMARK(BM_CalculationCallingBareCallback);

void callDirectly(benchmark::State& state, const std::u16string& function) {
  StartedPlugin& plugin = StartedPlugin::get();
  const std::vector<ryxhost::HostValue> parameters = {ryxhost::HostValue::fromText(u"long")};
  ryxhost::FunctionCall call;
  for (auto _ : state) {
    call = ryxhost::callFunction(plugin.environment(), function, parameters);
    benchmark::DoNotOptimize(call);
  }
  if (call.result.text != kVersionAnswer) state.SkipWithError("unexpected result");
}

// The callbacks as the host's engine calls them: parameters in, result out.
void BM_BareCallback(benchmark::State& state) { callDirectly(state, u"Bench_Bare"); }
BENCHMARK(BM_BareCallback);

// The plug-in's call beside the bare callback's, in alternating blocks of one run, so that both
// see the same machine: the counters give each one's time per call and what the plug-in adds.
void compareWithBare(benchmark::State& state, const std::u16string& calculation) {
  StartedPlugin& plugin = StartedPlugin::get();
  ryxhost::HostValue value;
  ryxhost::HostValue bareValue;
  using Clock = std::chrono::steady_clock;
  Clock::duration pluginTime{};
  Clock::duration bareTime{};
  std::int64_t calls = 0;
  constexpr int kBlock = 64;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kBlock; ++i)
      plugin.engine().evaluate(plugin.environment(), calculation, &value);
    const auto middle = Clock::now();
    for (int i = 0; i < kBlock; ++i)
      plugin.engine().evaluate(plugin.environment(), u"Bench_Bare( \"long\" )", &bareValue);
    bareTime += Clock::now() - middle;
    pluginTime += middle - start;
    calls += kBlock;
  }
  if (value.text != kVersionAnswer || bareValue.text != kVersionAnswer)
    state.SkipWithError("unexpected result");
  const double pluginNs = std::chrono::duration<double, std::nano>(pluginTime).count() / calls;
  const double bareNs = std::chrono::duration<double, std::nano>(bareTime).count() / calls;
  state.counters["plugin_ns"] = pluginNs;
  state.counters["bare_ns"] = bareNs;
  state.counters["added_ns"] = pluginNs - bareNs;
  state.counters["ratio"] = pluginNs / bareNs;
}

// The states of the preferences file a call meets: none yet (every call looks for one), read 60
// seconds or more after it was written (every call looks for a newer one), standing unread or
// read part-way (below), and saved just now (for 60 seconds no call looks at the disk).
void BM_VersionVersusBare_NoPreferencesFile(benchmark::State& state) {
  compareWithBare(state, u"RyxTavrel_Version( \"long\" )");
}
void BM_VersionVersusBare_PreferencesOlderThan60s(benchmark::State& state) {
  StartedPlugin::get().writeOldPreferences();
  compareWithBare(state, u"RyxTavrel_Version( \"long\" )");
}
void BM_VersionVersusBare_PreferencesSavedJustNow(benchmark::State& state) {
  StartedPlugin::get().writeOldPreferences();
  StartedPlugin::get().savePreferences();
  compareWithBare(state, u"RyxTavrel_Version( \"long\" )");
}

// The states in which the file stands unread, or read part-way, each older than 60 seconds:
// every call looks at the disk, and none reads the file again.
void versusBareWhereThePreferences(benchmark::State& state, StartedPlugin::Preferences kind) {
  if (!StartedPlugin::get().writeOldPreferences(kind)) {
    state.SkipWithError("this process cannot make the preferences so (another user's file "
                        "takes the superuser)");
    return;
  }
  compareWithBare(state, u"RyxTavrel_Version( \"long\" )");
}
void BM_VersionVersusBare_PreferencesNotUTF8(benchmark::State& state) {
  versusBareWhereThePreferences(state, StartedPlugin::Preferences::NotUTF8);
}
void BM_VersionVersusBare_PreferencesFolderOpenToOthers(benchmark::State& state) {
  versusBareWhereThePreferences(state, StartedPlugin::Preferences::FolderOpenToOthers);
}
void BM_VersionVersusBare_PreferencesAnotherUsersFile(benchmark::State& state) {
  versusBareWhereThePreferences(state, StartedPlugin::Preferences::AnotherUsersFile);
}
void BM_VersionVersusBare_PreferencesAPipe(benchmark::State& state) {
  versusBareWhereThePreferences(state, StartedPlugin::Preferences::Pipe);
}
void BM_VersionVersusBare_PreferencesAFolder(benchmark::State& state) {
  versusBareWhereThePreferences(state, StartedPlugin::Preferences::Folder);
}

void BM_VersionCallback(benchmark::State& state) { callDirectly(state, u"RyxTavrel_Version"); }

// In this order: the file's states follow each other.
BENCHMARK(BM_VersionVersusBare_NoPreferencesFile);
BENCHMARK(BM_VersionVersusBare_PreferencesOlderThan60s);
BENCHMARK(BM_VersionCallback);
BENCHMARK(BM_VersionVersusBare_PreferencesNotUTF8);
BENCHMARK(BM_VersionVersusBare_PreferencesFolderOpenToOthers);
BENCHMARK(BM_VersionVersusBare_PreferencesAnotherUsersFile);
BENCHMARK(BM_VersionVersusBare_PreferencesAPipe);
BENCHMARK(BM_VersionVersusBare_PreferencesAFolder);
BENCHMARK(BM_VersionVersusBare_PreferencesSavedJustNow);

}  // namespace
