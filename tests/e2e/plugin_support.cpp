#include "plugin_support.h"

#include <dlfcn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "db/SqlFunctions.h"
#include "e2e_paths.h"

LoadedPlugin& LoadedPlugin::get() {
  static LoadedPlugin plugin;
  return plugin;
}

LoadedPlugin::LoadedPlugin() : call_(ryxhost::newCallStruct(kCurrentAPIVersion)) {
  // Never closed: the tests of one program share the loaded plug-in, as the host does.
  void* library = dlopen(RYX_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error(std::string("dlopen: ") + dlerror());
  entry_ = reinterpret_cast<FMX_ExternCallProc>(dlsym(library, "FMExternCallProc"));
  if (!entry_) throw std::runtime_error("The plug-in exports no FMExternCallProc.");
}

void LoadedPlugin::send(fmx::int16 apiVersion, fmx::uint8 message, fmx::uint8 parameter1,
                        fmx::ptrtype parameter2, fmx::ptrtype parameter3,
                        fmx::intptrtype callResult) {
  FMX_ExternCall& call = *call_;
  call.apiVersion = apiVersion;
  call.message = message;
  call.parameter1 = parameter1;
  call.parameter2 = parameter2;
  call.parameter3 = parameter3;
  call.callResult = callResult;
  entry_(&call);
}

std::int64_t LoadedPlugin::init(fmx::int16 apiVersion, fmx::uint8 appType,
                                const std::u16string& versionText) {
  send(apiVersion, fmx::kMessageInit, appType,
       reinterpret_cast<std::uintptr_t>(versionText.c_str()), 0, 0);
  return call_->callResult;
}

void LoadedPlugin::idle(fmx::uint8 level, fmx::ptrtype session) {
  send(call_->apiVersion, fmx::kMessageIdle, level, session, 0, 0);
}

void LoadedPlugin::shutdown() { send(call_->apiVersion, fmx::kMessageShutdown, 0, 0, 0, 0); }

void LoadedPlugin::appPrefs() { send(call_->apiVersion, fmx::kMessageAppPrefs, 0, 0, 0, 0); }

void LoadedPlugin::sessionShutdown(fmx::ptrtype session) {
  send(call_->apiVersion, fmx::kMessageSessionShutdown, 0, session, 0, 0);
}

void LoadedPlugin::fileShutdown(fmx::ptrtype session, fmx::ptrtype file) {
  send(call_->apiVersion, fmx::kMessageFileShutdown, 0, session, file, 0);
}

void LoadedPlugin::getString(fmx::int16 apiVersion, fmx::uint8 id, fmx::uint32 bufferSize,
                             fmx::unichar16* buffer) {
  send(apiVersion, fmx::kMessageGetString, id, 0, bufferSize,
       static_cast<fmx::intptrtype>(reinterpret_cast<std::uintptr_t>(buffer)));
}

void LoadedPlugin::send(fmx::uint8 message) { send(call_->apiVersion, message, 0, 0, 0, 0); }

int threadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

int threadCountSettledAt(int expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int count = threadCount();
  while (count > expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
    count = threadCount();
  }
  return count;
}

int threadsOfTheProcess() {
  static const int count = [] {
    // A sanitizer starts its helper thread with the first thread the process makes.
    std::thread([] {}).join();
    return threadCount();
  }();
  return count;
}

std::string utf8(const std::u16string& text) { return ryxhost::utf8FromUTF16(text); }

namespace {

// Copies `from` (a file or a folder with all it holds) to `to`, readable by every user whatever
// the umask the build ran under: folders and programs 0755, other files 0644.
void copyForEveryone(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  const auto openToAll = [](const fs::path& path) {
    const bool enters = fs::is_directory(path) ||
                        (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(path, enters ? fs::perms(0755) : fs::perms(0644), fs::perm_options::replace);
  };
  fs::copy(from, to, fs::copy_options::recursive);
  openToAll(to);
  if (fs::is_directory(to))
    for (const auto& entry : fs::recursive_directory_iterator(to)) openToAll(entry.path());
}

// The plug-in's bundle folder, "<name>.fmplugin", three levels above its library.
std::filesystem::path pluginBundle() {
  return std::filesystem::path(RYX_PLUGIN_LIBRARY).parent_path().parent_path().parent_path();
}

}  // namespace

HostCopy::HostCopy() {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "ryx-host-copy-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    error_ = "cannot make a folder like " + pattern;
    return;
  }
  folder_ = pattern;
  const fs::path bundle = pluginBundle();
  try {
    fs::permissions(folder_, fs::perms(0755), fs::perm_options::replace);
    fs::create_directory(folder_ / "lib");
    fs::permissions(folder_ / "lib", fs::perms(0755), fs::perm_options::replace);
    copyForEveryone(RYX_HOST_COMMAND, folder_ / "ryx-host");
    const fs::path library = RYX_HOST_SDK_LIBRARY;
    copyForEveryone(library, folder_ / "lib" / library.filename());
    copyForEveryone(bundle, folder_ / bundle.filename());
  } catch (const fs::filesystem_error& failure) {
    error_ = failure.what();
  }
}

HostCopy::~HostCopy() {
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::string> HostCopy::command() const {
  // The copies' own paths to the library are the build's; the library's folder comes first.
  return {"/usr/bin/env", "LD_LIBRARY_PATH=" + (folder_ / "lib").string(),
          (folder_ / "ryx-host").string(), "--plugin",
          (folder_ / pluginBundle().filename()).string()};
}

void PluginTest::SetUp() {
  threadsOfTheProcess();
  if (const char* home = std::getenv("HOME")) {
    hadHome_ = true;
    savedHome_ = home;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "ryx-e2e-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  home_ = pattern;
  setenv("HOME", home_.c_str(), 1);
  ryxhost::resetHost();
  liveAtStart_ = ryxhost::liveObjects();
}

void PluginTest::TearDown() {
  if (started_) stop();
  ryxhost::resetHost();
  EXPECT_EQ(ryxhost::liveObjects(), liveAtStart_) << "host objects left behind";
  if (hadHome_)
    setenv("HOME", savedHome_.c_str(), 1);
  else
    unsetenv("HOME");
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

std::int64_t PluginTest::start(fmx::int16 apiVersion, fmx::uint8 appType) {
  started_ = true;
  return plugin().init(apiVersion, appType);
}

void PluginTest::stop() {
  plugin().shutdown();
  started_ = false;
}

ryxhost::FunctionCall PluginTest::call(std::u16string_view name,
                                       const std::vector<ryxhost::HostValue>& parameters,
                                       fmx::ptrtype session) {
  const ryxhost::Owned<fmx::ExprEnv> environment = ryxhost::newEnvironment(session);
  return ryxhost::callFunction(*environment, name, parameters);
}

std::u16string PluginTest::answer(std::u16string_view name,
                                  const std::vector<std::u16string>& parameters,
                                  fmx::ptrtype session) {
  std::vector<ryxhost::HostValue> values;
  for (const std::u16string& parameter : parameters)
    values.push_back(ryxhost::HostValue::fromText(parameter));
  const ryxhost::FunctionCall result = call(name, values, session);
  EXPECT_TRUE(result.called) << utf8(std::u16string(name)) << " answered " << result.error;
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(result.result.type, fmx::Data::kText) << utf8(std::u16string(name));
  return result.result.text;
}

std::vector<std::filesystem::path> PluginTest::filesNamed(const std::string& name) const {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_))
    if (entry.path().filename() == name) found.push_back(entry.path());
  return found;
}

std::string sqliteAnswer(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string text;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + file.string();
  }
  hostdb::detail::installSqlFunctions(db);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    text = std::string("error: ") + sqlite3_errmsg(db);
  } else {
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      if (!text.empty()) text += "/";
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        if (column > 0) text += "|";
        const unsigned char* value = sqlite3_column_text(statement, column);
        text += value ? reinterpret_cast<const char*>(value) : "NULL";
      }
    }
    if (step != SQLITE_DONE) text = std::string("error: ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return text;
}
