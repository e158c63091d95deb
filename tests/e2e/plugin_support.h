// Shared by the end-to-end tests: the plug-in loaded from its bundle as the host loads it, the
// host's messages, and a fixture that gives every test a fresh host and a temporary HOME.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fmx/FMWrapper.h"
#include "sdk/HostControl.h"

// The facts of a current host.
inline constexpr fmx::int16 kCurrentAPIVersion = 62;
inline constexpr fmx::uint8 kClientAppType = 1;
inline constexpr char16_t kCurrentHostVersion[] = u"Pro 19.6.3";
inline constexpr std::int64_t kInitLoaded = 56;

// The library, loaded once per process with dlopen (RTLD_NOW | RTLD_LOCAL), and the one call
// structure the host passes with every message: the plug-in keeps its address.
class LoadedPlugin {
 public:
  static LoadedPlugin& get();

  std::int64_t init(fmx::int16 apiVersion, fmx::uint8 appType,
                    const std::u16string& versionText = kCurrentHostVersion);
  void idle(fmx::uint8 level, fmx::ptrtype session);
  void shutdown();
  void appPrefs();
  void sessionShutdown(fmx::ptrtype session);
  void fileShutdown(fmx::ptrtype session, fmx::ptrtype file);
  void getString(fmx::int16 apiVersion, fmx::uint8 id, fmx::uint32 bufferSize,
                 fmx::unichar16* buffer);
  // Any message code, with every other field 0.
  void send(fmx::uint8 message);

  FMX_ExternCall& callStruct() { return *call_; }

 private:
  LoadedPlugin();
  void send(fmx::int16 apiVersion, fmx::uint8 message, fmx::uint8 parameter1,
            fmx::ptrtype parameter2, fmx::ptrtype parameter3, fmx::intptrtype callResult);

  FMX_ExternCallProc entry_ = nullptr;
  ryxhost::HostCallStruct call_;
};

// Threads of this process.
int threadCount();
// Threads of this process once no more than `expected` remain, or after 10 seconds. The
// worker signals its end before its system thread has quite gone, and it is detached, so
// there is nothing to join.
int threadCountSettledAt(int expected);
// The threads the process has of its own before the plug-in starts any: the test's, and a
// sanitizer's helper thread where one runs. Counted once, at the first call.
int threadsOfTheProcess();

std::string utf8(const std::u16string& text);

// SQLite's own answer to `sql` on a solution file, without the host or the plug-in: values
// joined by "|", rows by "/", NULL for a missing value; "error: " and SQLite's text when it
// refuses. The file is opened for writing, so that SQLite may finish the log a killed process
// left, and with the number order its number fields declare.
std::string sqliteAnswer(const std::filesystem::path& file, const std::string& sql);

// ryx-host, the plug-in's bundle and the host library both load, copied into a fresh folder in
// the temporary folder that every user may enter and read, so that a test can run them as
// another user wherever the build stands: a checkout in a home of mode 0700, or in a folder
// made by `mktemp -d`, is closed to everyone but its owner. The folder goes with the copy.
class HostCopy {
 public:
  HostCopy();
  ~HostCopy();
  HostCopy(const HostCopy&) = delete;
  HostCopy& operator=(const HostCopy&) = delete;

  // Empty when the copy was made, else what failed.
  const std::string& error() const { return error_; }
  const std::filesystem::path& folder() const { return folder_; }
  // The words that run the copy, as a command line begins (arguments follow): `env` with the
  // copy's library folder, the copied ryx-host, and --plugin with the copied bundle.
  std::vector<std::string> command() const;

 private:
  std::filesystem::path folder_;
  std::string error_;
};

// A fresh host, a temporary HOME, and the plug-in shut down after every test that started it.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  LoadedPlugin& plugin() { return LoadedPlugin::get(); }
  // Init with these facts; the test ends with a shutdown.
  std::int64_t start(fmx::int16 apiVersion = kCurrentAPIVersion,
                     fmx::uint8 appType = kClientAppType);
  // Shutdown now (TearDown then sends none).
  void stop();

  // Calls a registered function as a calculation of `session` does.
  ryxhost::FunctionCall call(std::u16string_view name,
                             const std::vector<ryxhost::HostValue>& parameters = {},
                             fmx::ptrtype session = 1);
  // The text a call answered; the test fails when it answered no text.
  std::u16string answer(std::u16string_view name,
                        const std::vector<std::u16string>& parameters = {},
                        fmx::ptrtype session = 1);

  const std::filesystem::path& home() const { return home_; }
  // Files below HOME whose name is `name`.
  std::vector<std::filesystem::path> filesNamed(const std::string& name) const;

 private:
  std::filesystem::path home_;
  std::string savedHome_;
  bool hadHome_ = false;
  bool started_ = false;
  long liveAtStart_ = 0;
};
