// The plug-in's life from init to shutdown with no calculation in between: it registers its
// 39 functions at init and withdraws them (with the 21 file-function ids) at shutdown; and the
// registration pass and its undoing alone, as Configure runs them when "AddHelp" changes.
// Beside them, the host's own cost of exactly those calls: the same 39 registrations, with the
// same texts, and the same 60 withdrawals, made directly. The plug-in is loaded from its bundle
// with dlopen, with a temporary HOME.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "loaded_plugin.h"
#include "frame/PluginConfig.h"
#include "frame/PluginPrefs.h"
#include "plugin/RegistrationTable.h"
#include "sdk/HostControl.h"

namespace {

fmx::errcode unusedCallback(short, const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data&) {
  return 0;
}

// One plug-in for the whole program.
LoadedPlugin& loadedPlugin() {
  static LoadedPlugin plugin;
  return plugin;
}

// The host is emptied before each round, outside the timing, so that its call log does not
// grow across rounds.
void resetHostUntimed(benchmark::State& state) {
  state.PauseTiming();
  ryxhost::resetHost();
  state.ResumeTiming();
}

void BM_PluginInitToShutdown(benchmark::State& state) {
  const auto apiVersion = static_cast<fmx::int16>(state.range(0));
  LoadedPlugin& plugin = loadedPlugin();
  std::size_t registered = 0;
  for (auto _ : state) {
    resetHostUntimed(state);
    if (!plugin.init(apiVersion)) {
      state.SkipWithError("init failed");
      break;
    }
    registered = ryxhost::registeredFunctions().size();
    plugin.shutdown();
  }
  if (registered != 39 || !ryxhost::registeredFunctions().empty())
    state.SkipWithError("not every function was registered and withdrawn");
}
// FileMaker 15 and later (with descriptions), 11 to 14, older.
BENCHMARK(BM_PluginInitToShutdown)->Arg(62)->Arg(53)->Arg(51)->Unit(benchmark::kMicrosecond);

// The pass and its undoing, on the host thread, without the worker's start and end.
void BM_RegistrationPassAndUndoing(benchmark::State& state) {
  const auto apiVersion = static_cast<fmx::int16>(state.range(0));
  setPluginHostFacts(apiVersion, 1, u"Pro 19.6.3"_uc);
  PluginPrefs prefs;
  prefs.setBooleanPref(u"AddHelp"_uc, state.range(1) != 0);
  auto store = std::make_unique<RyxVariableArray>();
  store->addPointerVariable(u"PluginPrefs"_uc, &prefs, true);
  setPluginConfig(std::move(store));
  std::int16_t answer = 0;
  for (auto _ : state) {
    resetHostUntimed(state);
    answer = pluginRegisterFunctions();
    pluginUnregisterFunctions();
  }
  if (answer != 0 || ryxhost::registrationLog().size() != 39 + 60)
    state.SkipWithError("not every function was registered and withdrawn");
  setPluginConfig(nullptr);
}
// FileMaker 15 and later with help, without help; 11 to 14; older.
BENCHMARK(BM_RegistrationPassAndUndoing)
    ->Args({62, 1})
    ->Args({62, 0})
    ->Args({53, 1})
    ->Args({51, 1})
    ->Unit(benchmark::kMicrosecond);

// What the plug-in's init gave the host, to be made again without the plug-in.
struct Registration {
  fmx::int16 functionId;
  std::u16string name;
  std::u16string prototype;
  std::u16string description;
  fmx::int16 minArgs;
  fmx::int16 maxArgs;
  fmx::uint32 flags;
};

std::vector<Registration> pluginRegistrations(std::vector<fmx::int16>* withdrawnIds) {
  LoadedPlugin& plugin = loadedPlugin();
  ryxhost::resetHost();
  if (!plugin.init(62)) throw std::runtime_error("init failed");
  std::vector<Registration> registrations;
  for (const ryxhost::RegisteredFunction& f : ryxhost::registeredFunctions())
    registrations.push_back({f.functionId, f.name, f.prototype, f.description.value_or(u""),
                             f.minArgs, f.maxArgs, f.flags});
  const std::size_t before = ryxhost::registrationLog().size();
  plugin.shutdown();
  const auto log = ryxhost::registrationLog();
  for (std::size_t i = before; i < log.size(); ++i) withdrawnIds->push_back(log[i].functionId);
  return registrations;
}

void assign(fmx::TextAutoPtr& text, const std::u16string& units) {
  text->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(units.data()),
                                static_cast<fmx::uint32>(units.size()));
}

// Baseline: the same host calls with the same texts, and nothing of the plug-in around them.
void BM_HostRegistrationCallsAlone(benchmark::State& state) {
  std::vector<fmx::int16> withdrawnIds;
  const std::vector<Registration> registrations = pluginRegistrations(&withdrawnIds);
  for (auto _ : state) {
    resetHostUntimed(state);
    fmx::QuadCharAutoPtr pluginId('R', 'y', 'x', 't');
    fmx::TextAutoPtr name;
    fmx::TextAutoPtr prototype;
    fmx::TextAutoPtr description;
    for (const Registration& r : registrations) {
      assign(name, r.name);
      assign(prototype, r.prototype);
      assign(description, r.description);
      fmx::ExprEnv::RegisterExternalFunctionEx(*pluginId, r.functionId, *name, *prototype,
                                               *description, r.minArgs, r.maxArgs, r.flags,
                                               &unusedCallback);
    }
    for (const fmx::int16 id : withdrawnIds) fmx::ExprEnv::UnRegisterExternalFunction(*pluginId, id);
  }
  if (registrations.size() != 39 || withdrawnIds.size() != 60)
    state.SkipWithError("the plug-in's calls were not as expected");
}
BENCHMARK(BM_HostRegistrationCallsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
