// The built plug-in as the host loads it, for the benchmarks that call it through the stand-in
// host: loaded from its bundle with dlopen into a process whose HOME is a new temporary folder
// (removed again at the end), then sent init and shutdown as the host sends them.
//
// Usage:
//   LoadedPlugin plugin;                    // throws std::runtime_error when it cannot load
//   if (!plugin.init()) ...;                // a client host of extension version 62
//   ...
//   plugin.shutdown();
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "bench_paths.h"
#include "sdk/HostControl.h"

class LoadedPlugin {
 public:
  LoadedPlugin() : call_(ryxhost::newCallStruct(62)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ryx-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    home_ = pattern;
    setenv("HOME", home_.c_str(), 1);
    void* library = dlopen(RYX_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(dlerror());
    entry_ = reinterpret_cast<FMX_ExternCallProc>(dlsym(library, "FMExternCallProc"));
    if (!entry_) throw std::runtime_error("no FMExternCallProc");
  }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;
  ~LoadedPlugin() {
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  const std::filesystem::path& home() const { return home_; }

  // Init as a client host of `apiVersion` with the version text "Pro 19.6.3"; false when the
  // plug-in did not load.
  bool init(fmx::int16 apiVersion = 62) {
    // Copied into the same structure: the plug-in keeps its address.
    call_ = ryxhost::newCallStruct(apiVersion);
    static const std::u16string version = u"Pro 19.6.3";
    send(fmx::kMessageInit, 1, reinterpret_cast<std::uintptr_t>(version.c_str()));
    return call_->callResult == kInitLoaded;
  }
  void shutdown() { send(fmx::kMessageShutdown, 0, 0); }

 private:
  static constexpr std::int64_t kInitLoaded = 56;

  void send(fmx::uint8 message, fmx::uint8 parameter1, fmx::ptrtype parameter2) {
    call_->message = message;
    call_->parameter1 = parameter1;
    call_->parameter2 = parameter2;
    call_->callResult = 0;
    entry_(call_.get());
  }

  std::filesystem::path home_;
  FMX_ExternCallProc entry_ = nullptr;
  ryxhost::HostCallStruct call_;
};

// Saves a preference through the plug-in's Configure: the preferences file's date is now, so
// for the next 60 seconds no call looks at the disk for a newer one.
inline void savePreferencesNow(const fmx::ExprEnv& environment) {
  ryxhost::callFunction(environment, u"RyxTavrel_Configure",
                        {ryxhost::HostValue::fromText(u"SET"),
                         ryxhost::HostValue::fromText(u"Colour"),
                         ryxhost::HostValue::fromText(u"blue")});
}

// Registers `callback` with the host as the function `name` (plug-in id "Bnch", function id
// `functionId`, which a second baseline of one program must set apart), taking `minArgs` to
// `maxArgs` parameters (-1: any number): the baseline a benchmark sets beside a function of the
// plug-in.
inline void registerBenchFunction(std::u16string_view name, fmx::int16 minArgs,
                                  fmx::int16 maxArgs, fmx::ExternalFunction callback,
                                  fmx::int16 functionId = 1) {
  fmx::QuadCharAutoPtr id('B', 'n', 'c', 'h');
  fmx::TextAutoPtr nameText;
  nameText->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(name.data()),
                                    static_cast<fmx::uint32>(name.size()));
  fmx::ExprEnv::RegisterExternalFunction(*id, functionId, *nameText, *nameText, minArgs, maxArgs,
                                         0xFF01, callback);
}
