// ryx-host: runs the plug-in in the stand-in host.
//
// It does what the host does with a plug-in: loads the library from its bundle with dlopen,
// finds FMExternCallProc, sends init with the host's facts, asks for the plug-in's name and
// description, opens a solution, evaluates calculations in one session (the plug-in's
// functions are called through the callbacks they registered), gives idle time after each,
// then ends the session and sends shutdown. With --functions it lists the functions the
// plug-in registered, as the host's calculation dialog shows them. With --check it checks a
// solution file as SQLite does, with the host's own SQL functions, and loads no plug-in.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "DefaultPlugin.h"
#include "db/File.h"
#include "db/FilePlace.h"
#include "db/Solution.h"
#include "db/SqlFunctions.h"
#include "sdk/HostControl.h"
#include "sdk/SqliteEngine.h"

namespace {

// The facts of a current host, unless the command line names others.
constexpr int kDefaultAPIVersion = 62;
constexpr int kDefaultAppType = 1;
constexpr char kDefaultHostVersion[] = "Pro 19.6.3";
// Init's answers: the plug-in loaded, or it refused the host's extension version.
constexpr std::int64_t kInitLoaded = 56;
constexpr std::int64_t kInitWrongAPIVersion = -1;
// The extension versions the plug-in loads on, and the first application type of the server
// products, which it refuses.
constexpr int kLowestAPIVersion = 50;
constexpr int kHighestAPIVersion = 255;
constexpr int kFirstServerAppType = 3;
// The most idle calls the host gives as it closes: each runs one statement still waiting in the
// plug-in, and a plug-in that keeps sending cannot hold the run past them.
constexpr int kMostClosingIdleCalls = 10000;

constexpr char kUsage[] = R"(Usage: ryx-host [options] [calculation ...]

Runs the Ryx Tavrel plug-in in the stand-in host: loads it from its bundle the way
FileMaker Pro loads a plug-in, starts it, opens a solution and evaluates each calculation,
printing its result. The plug-in's functions are called from the calculations through the
callbacks it registered; after each calculation the plug-in gets idle time, in which it makes
the schema changes it was asked for (one each idle message). At the end the host closes the
files, giving idle time once more: a statement the plug-in still holds then is not made, and
ryx-host says on standard error how many were not. Then the session is closed and the plug-in
is shut down.

Without calculations on the command line they are read from standard input, one per line,
until the input ends or a line reads "quit" (with --functions or --preferences, none are
read). Each line is a whole calculation: one laid out over several lines, such as a
Let ( [ ... ] ; ... ), is typed on one line, or given on the command line, where a
calculation may span lines.

Options:
  --plugin PATH        the plug-in's bundle (a .fmplugin folder) or its library
                       (default: the plug-in built with this command)
  --solution FILE      a solution file of the stand-in host (SQLite) to open
                       (default: the demo solution "Sales", in memory); given more
                       than once, every file is open and the first is the front one,
                       which the calculations run in. A file is named after itself
                       (a copy after the copy); one that cannot be written, or lies
                       in a folder that cannot, opens read-only: its changes fail
                       with error 6
  --new-solution FILE  writes FILE, a new solution file holding the demo solution's
                       tables, fields, layouts and records, named after FILE without
                       its extension (Orders2026.sqlite holds "Orders2026", so that
                       several can be open together and named as "Orders2026.Contacts"),
                       and opens it as --solution does; refused when FILE exists, which
                       is left as it is. What the calculations change stays in the
                       file, for later runs with --solution FILE
  --api-version N      the host's extension API version (default 62)
  --app-type N         the host's application type: 0 to 2 are the client applications,
                       3 and above the server products, which the plug-in refuses (default 1)
  --host-version TEXT  the host's version text (default "Pro 19.6.3")
  --session N          the session the calculations run in (default 1)
  --idle N             idle messages after each calculation (default 1); with 0, the
                       schema changes the plug-in holds are not made
  --functions          lists every function the plug-in registered, after the
                       calculations: its name, id, parameter range, flags and
                       prototype with its help, as the calculation dialog of a host
                       of this extension version shows it (FileMaker 15 and later
                       from 56, 11 to 14 from 52, older below) with the plug-in's
                       preferences ("AddHelp" off: prototypes without help)
  --ui FILE            a script of the steps a person takes in the dialogs the plug-in
                       shows, one a line: click "Title" or click TAG, check / uncheck
                       "Title", type TAG "text", type "text", press return|escape|tab|
                       shift-tab ('#' starts a comment). Without it every modal dialog
                       is cancelled as soon as it is shown, and ryx-host says so. A step
                       that cannot be taken, or a script that runs out while a dialog
                       is open or cannot be read as steps, ends the dialog as Cancel
                       does, is reported, and makes the exit status 4 (a FILE that
                       cannot be opened is a wrong command line)
  --snapshots DIR      writes a picture (PNG) of every dialog window into DIR (made when
                       missing): "NN Title.png" as it is shown, "NN Title end.png" as
                       its run ends
  --preferences        sends the application-preferences message before the
                       calculations, as the host's plug-in preferences button does:
                       the plug-in opens its configuration dialog
  --check FILE         checks the solution file FILE, without changing it, as SQLite's
                       PRAGMA integrity_check does, with the host's SQL functions and
                       number order that its calculation and number fields are made of
                       (which the sqlite3 command lacks), prints "ok" or each fault
                       found, and ends; no plug-in is loaded and no calculation is
                       evaluated. The file is refused where a run refuses it, and
                       nothing is written into it. A file alone is opened read-only; the
                       write-ahead log a killed run left beside it is read with it
                       where it stands, nothing made or changed beside them, which
                       needs the file to be writable (beside one that is not, the check
                       says how a run folds the log in, and fails). A file a run has
                       open is read as one more reader of that run's log, and a run
                       that holds it in a write is waited for as runs wait for each
                       other
  -h, --help           shows this text

Examples:
  ryx-host 'RyxTavrel_Version( "long" )'
  ryx-host --new-solution mine.sqlite 'RyxTavrel_AddTable( "Notes" ; "Title=Text" )'
  ryx-host --solution mine.sqlite 'RyxTavrel_GetTONames()'
  ryx-host 'RyxTavrel_Configure( "GET" ; "DebugMode" )' 'RyxTavrel_VersionAutoUpdate()'
  ryx-host --api-version 51 'RyxTavrel_Version()'
  ryx-host --functions --api-version 53
  ryx-host --functions 'RyxTavrel_Configure( "SET" ; "AddHelp" ; 0 )'
  ryx-host --check mine.sqlite

  Opening the Debug tab of the configuration dialog, turning debug logging on and pressing
  OK; the next calculation writes the debug log:
    printf 'check "Enable Debug Mode"\nclick "OK"\n' > debug-on.ui
    ryx-host --ui debug-on.ui 'RyxTavrel_Configure( "Debug" )' 'RyxTavrel_Version()'
  The same with pictures of the dialog, as shown and as left, in the folder shots:
    ryx-host --ui debug-on.ui --snapshots shots 'RyxTavrel_Configure( "Debug" )'

Like the host, the plug-in keeps its preferences in the user's home folder ($HOME).
Exit status: 0 when every calculation was evaluated, 3 when one failed, 4 when they all
were but a step of the --ui script failed, 1 when the plug-in or the solution could not be
loaded or made, 2 for a wrong command line (a number out of its option's range among them).
With --check: 0 when the file is whole, 5 when a fault was found (in its schema too), 1 when
it cannot be read or is refused, or is no solution file.
)";

// Exit statuses.
constexpr int kStatusNotLoaded = 1;
constexpr int kStatusWrongCommandLine = 2;
constexpr int kStatusCalculationFailed = 3;
constexpr int kStatusUIScriptFailed = 4;
constexpr int kStatusCheckFailed = 5;

struct SolutionFile {
  std::string path;
  bool make = false;  // written anew from the demo solution before it is opened
};

struct Options {
  std::string plugin = RYX_DEFAULT_PLUGIN;
  std::vector<SolutionFile> solutions;  // the front file first
  int apiVersion = kDefaultAPIVersion;
  int appType = kDefaultAppType;
  std::string hostVersion = kDefaultHostVersion;
  long long session = 1;
  int idle = 1;
  bool listFunctions = false;
  bool preferences = false;
  std::string uiScript;
  std::string snapshots;
  std::vector<std::string> calculations;
  std::string check;  // a solution file to check, instead of a run
};

// The whole text as a decimal number; none for anything else, a number too large for the
// type among them.
std::optional<long long> number(const std::string& text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads the command line; false (after a message) when it is wrong.
bool isDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool parseOptions(int argc, char** argv, Options* options, bool* help) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      *help = true;
      return true;
    }
    if (arg == "--preferences") {
      options->preferences = true;
      continue;
    }
    if (arg == "--functions") {
      options->listFunctions = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      options->calculations.push_back(arg);
      continue;
    }
    static const char* const kOptionsWithValue[] = {
        "--plugin",   "--solution", "--new-solution", "--host-version", "--api-version",
        "--app-type", "--session",  "--idle",         "--ui",           "--snapshots",
        "--check"};
    if (std::find(std::begin(kOptionsWithValue), std::end(kOptionsWithValue), arg) ==
        std::end(kOptionsWithValue)) {
      std::cerr << "ryx-host: unknown option " << arg << " (see ryx-host --help)\n";
      return false;
    }
    if (i + 1 >= argc) {
      std::cerr << "ryx-host: " << arg << " needs a value (see ryx-host --help)\n";
      return false;
    }
    const std::string value = argv[++i];
    const auto inRange = [&](long long low, long long high) -> std::optional<long long> {
      const auto n = number(value);
      if (n && *n >= low && *n <= high) return n;
      std::cerr << "ryx-host: " << arg << " takes a number from " << low << " to " << high
                << ", not \"" << value << "\"\n";
      return std::nullopt;
    };
    if (value.empty() && (arg == "--ui" || arg == "--solution" || arg == "--new-solution" ||
                          arg == "--plugin" || arg == "--snapshots" || arg == "--check")) {
      std::cerr << "ryx-host: " << arg << " needs a path, not an empty text\n";
      return false;
    }
    if (arg == "--ui") {
      // Read only when a dialog is shown; one that cannot be read at all is a wrong command
      // line now, not a surprise later (or never, in a run that shows no dialog).
      std::ifstream script(value);
      if (isDirectory(value) || !script) {
        std::cerr << "ryx-host: --ui takes a script file that can be read, not \"" << value
                  << "\"\n";
        return false;
      }
      options->uiScript = value;
    } else if (arg == "--snapshots") {
      options->snapshots = value;
    } else if (arg == "--check") {
      if (!options->check.empty()) {
        std::cerr << "ryx-host: --check takes one file\n";
        return false;
      }
      options->check = value;
    } else if (arg == "--plugin") {
      options->plugin = value;
    } else if (arg == "--solution" || arg == "--new-solution") {
      // A file made and then named again would be refused as there already, after it was made.
      const bool make = arg == "--new-solution";
      for (const SolutionFile& earlier : options->solutions) {
        if (earlier.path == value && (make || earlier.make)) {
          std::cerr << "ryx-host: \"" << value << "\" is given twice, once to be made\n";
          return false;
        }
      }
      options->solutions.push_back({value, make});
    } else if (arg == "--host-version") {
      options->hostVersion = value;
    } else if (arg == "--api-version") {
      const auto n = inRange(INT16_MIN, INT16_MAX);
      if (!n) return false;
      options->apiVersion = static_cast<int>(*n);
    } else if (arg == "--app-type") {
      const auto n = inRange(0, 255);
      if (!n) return false;
      options->appType = static_cast<int>(*n);
    } else if (arg == "--session") {
      const auto n = inRange(1, INT64_MAX);
      if (!n) return false;
      options->session = *n;
    } else {  // --idle
      const auto n = inRange(0, 1000);
      if (!n) return false;
      options->idle = static_cast<int>(*n);
    }
  }
  return true;
}

// The library inside a bundle folder ("Name.fmplugin/Contents/MacOS/Name"), or the path as is.
std::string libraryPath(std::string path) {
  if (!isDirectory(path)) return path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string name = path.substr(path.find_last_of('/') + 1);
  if (const auto dot = name.rfind(".fmplugin"); dot != std::string::npos) name.erase(dot);
  return path + "/Contents/MacOS/" + name;
}

// The plug-in as the host holds it: the library and its entry, and the one call structure
// the host passes with every message (the plug-in keeps its address).
class LoadedPlugin {
 public:
  LoadedPlugin(FMX_ExternCallProc entry, fmx::int16 apiVersion)
      : entry_(entry), call_(ryxhost::newCallStruct(apiVersion)) {}
  // The library stays loaded: the process ends right after the shutdown, and the worker's
  // system thread may still be on its way out through the plug-in's code.
  ~LoadedPlugin() = default;

  std::int64_t init(fmx::uint8 appType, const std::u16string& hostVersion) {
    send(fmx::kMessageInit, appType, reinterpret_cast<std::uintptr_t>(hostVersion.c_str()), 0);
    return call_->callResult;
  }
  std::u16string getString(fmx::uint8 id) {
    std::vector<fmx::unichar16> buffer(1024, 0);
    call_->callResult =
        static_cast<fmx::intptrtype>(reinterpret_cast<std::uintptr_t>(buffer.data()));
    send(fmx::kMessageGetString, id, 0, buffer.size());
    std::u16string text;
    for (fmx::unichar16 unit : buffer) {
      if (unit == 0) break;
      text.push_back(static_cast<char16_t>(unit));
    }
    return text;
  }
  void idle(fmx::uint8 level, fmx::ptrtype session) { send(fmx::kMessageIdle, level, session, 0); }
  void endSession(fmx::ptrtype session) { send(fmx::kMessageSessionShutdown, 0, session, 0); }
  void shutdown() { send(fmx::kMessageShutdown, 0, 0, 0); }
  // What the host's plug-in preferences button sends: the plug-in opens its settings.
  void appPrefs() { send(fmx::kMessageAppPrefs, 0, 0, 0); }

 private:
  void send(fmx::uint8 message, fmx::uint8 parameter1, fmx::ptrtype parameter2,
            fmx::ptrtype parameter3) {
    call_->message = message;
    call_->parameter1 = parameter1;
    call_->parameter2 = parameter2;
    call_->parameter3 = parameter3;
    if (message != fmx::kMessageGetString) call_->callResult = 0;
    entry_(call_.get());
  }

  FMX_ExternCallProc entry_;
  ryxhost::HostCallStruct call_;
};

std::string utf8(const std::u16string& text) { return ryxhost::utf8FromUTF16(text); }

// A path as a shell takes it back when it is copied from a message: bare when no character in
// it means anything to a shell, else between single quotes (a quote in it as '\'').
std::string shellWord(const std::string& text) {
  const bool bare = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    const auto unit = static_cast<unsigned char>(c);
    return unit < 0x80 && c != '\0' &&
           (std::isalnum(unit) || std::strchr("/._-+,:@%=", c) != nullptr);
  });
  if (bare) return text;
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// The lines of standard input, each without its line feed, read by the C library a buffer at a
// time rather than a character at a time.
class InputLines {
 public:
  InputLines() = default;
  InputLines(const InputLines&) = delete;
  InputLines& operator=(const InputLines&) = delete;
  ~InputLines() { std::free(buffer_); }

  // The next line; false at the end of the input.
  bool next(std::string* line) {
    const ssize_t length = ::getline(&buffer_, &capacity_, stdin);
    if (length < 0) return false;
    const auto units = static_cast<std::size_t>(length);
    line->assign(buffer_, units > 0 && buffer_[units - 1] == '\n' ? units - 1 : units);
    return true;
  }

 private:
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

// A result as the host shows it; its carriage returns start new lines.
std::string displayText(const ryxhost::HostValue& value) {
  std::string text = utf8(value.asText());
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

// "1 or more", "exactly 2", "none", "0 to 3", followed by "parameter(s)".
std::string parameterRange(fmx::int16 minArgs, fmx::int16 maxArgs) {
  if (maxArgs < 0) return std::to_string(minArgs) + " or more parameters";
  if (maxArgs == 0) return "no parameters";
  if (minArgs == maxArgs)
    return "exactly " + std::to_string(minArgs) + (minArgs == 1 ? " parameter" : " parameters");
  return std::to_string(minArgs) + " to " + std::to_string(maxArgs) + " parameters";
}

// What the host's calculation dialog shows of every registered function, in registration
// order: the prototype's carriage returns start new lines.
void printFunctions(std::ostream& out) {
  const std::vector<ryxhost::RegisteredFunction> functions = ryxhost::registeredFunctions();
  out << "\nRegistered functions: " << functions.size() << "\n";
  for (const ryxhost::RegisteredFunction& function : functions) {
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%04X", static_cast<unsigned>(function.flags));
    out << "\n"
        << utf8(function.name) << "  (id " << function.functionId << "; "
        << parameterRange(function.minArgs, function.maxArgs) << "; flags " << flags << ")\n";
    std::string prototype = utf8(function.prototype);
    std::size_t start = 0;
    while (true) {
      const std::size_t end = prototype.find('\r', start);
      out << "    " << prototype.substr(start, end - start) << "\n";
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (function.description)
      out << "  Description: " << utf8(*function.description) << "\n";
  }
}

// "1 schema change", "2 record changes".
std::string changes(std::size_t count, const char* kind) {
  return std::to_string(count) + " " + kind + (count == 1 ? " change" : " changes");
}

// The host's last idle calls, given as it closes its files: the statements still waiting in the
// plug-in (it keeps them in its own store, which the host cannot read) reach the host's SQL,
// which refuses and counts each that would change a file, until an idle call sends none. Says
// on standard error how many were not made.
void giveClosingIdleTime(LoadedPlugin& plugin, ryxhost::SqliteEngine& engine,
                         fmx::ptrtype session) {
  engine.refuseChangesWhileClosing();
  ryxhost::SqliteEngine::RefusedChanges notMade;
  std::size_t refused = 0;
  bool stillSending = true;
  for (int i = 0; i < kMostClosingIdleCalls && stillSending; ++i) {
    plugin.idle(0, session);
    notMade = engine.refusedChanges();
    stillSending = notMade.schema + notMade.records > refused;
    refused = notMade.schema + notMade.records;
  }
  if (refused == 0) return;
  std::string what;
  if (notMade.schema > 0) what = changes(notMade.schema, "schema");
  if (notMade.schema > 0 && notMade.records > 0) what += " and ";
  if (notMade.records > 0) what += changes(notMade.records, "record");
  const bool one = refused == 1;
  std::cerr << "ryx-host: " << (stillSending ? "at least " : "") << what
            << " waiting in the plug-in " << (one ? "was" : "were")
            << " not made (the run ended before idle time ran " << (one ? "it" : "them")
            << ").\n";
}

// What to do when the folder a solution file goes in is not there (or is no folder): `after`
// follows the folder's name.
void explainNoFolder(const std::filesystem::path& folder, const char* after) {
  std::error_code error;
  if (std::filesystem::exists(folder, error))
    std::cerr << "ryx-host: " << shellWord(folder.string()) << " is not a folder";
  else
    std::cerr << "ryx-host: there is no folder " << shellWord(folder.string()) << after;
  std::cerr << "; --new-solution makes a file, not the folder it goes in\n";
}

// Whether an item of this mode is a pipe, a device or a socket: neither a plain file nor a
// folder nor a link.
bool isNoPlainFile(mode_t mode) {
  return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISSOCK(mode);
}

// What to do when --new-solution could not make its file: a file there already is opened with
// --solution, never made over.
void explainNotMade(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status there = std::filesystem::symlink_status(path, error);
  if (std::filesystem::is_regular_file(there))
    std::cerr << "ryx-host: --new-solution makes only a file that is not there yet; to work in "
                 "the one there, open it with --solution "
              << shellWord(path) << ", or give --new-solution another name\n";
  else if (struct stat info {}; ::lstat(path.c_str(), &info) == 0 && isNoPlainFile(info.st_mode))
    std::cerr << "ryx-host: " << shellWord(path) << " is " << hostdb::kindOfItem(info.st_mode)
              << ", not a plain file; give --new-solution a path where nothing is yet\n";
  else if (std::filesystem::exists(there))
    std::cerr << "ryx-host: something other than a file is there; give --new-solution a path "
                 "where nothing is yet\n";
  else if (const std::filesystem::path folder = std::filesystem::path(path).parent_path();
           !folder.empty() && !std::filesystem::is_directory(folder, error))
    explainNoFolder(folder, " to make it in");
}

// What to do when the solution files could not be opened: one that is missing is made with
// --new-solution, in a folder that is there; a folder given is no file; two files of one name
// are opened apart; a file that is no solution is left alone, and a new one made at another
// path.
void explainNotOpened(const Options& options, const hostdb::Status& status) {
  if (status.code == hostdb::errors::kFileMissing) {
    // The first path that is no file is the one the opening stopped at.
    for (const SolutionFile& solution : options.solutions) {
      std::error_code error;
      if (solution.make) continue;
      if (isDirectory(solution.path)) {
        const std::string example =
            (std::filesystem::path(solution.path) / "mine.sqlite").lexically_normal().string();
        std::cerr << "ryx-host: " << shellWord(solution.path)
                  << " is a folder; --solution takes a solution file, such as "
                  << shellWord(example) << ", which --new-solution " << shellWord(example)
                  << " makes\n";
        return;
      }
      if (struct stat info {}; ::stat(solution.path.c_str(), &info) == 0 && isNoPlainFile(info.st_mode)) {
        std::cerr << "ryx-host: " << shellWord(solution.path) << " is " << hostdb::kindOfItem(info.st_mode)
                  << ", not a plain file; --solution takes a solution file, as --new-solution makes one\n";
        return;
      }
      if (std::filesystem::exists(std::filesystem::symlink_status(solution.path, error))) continue;
      const std::filesystem::path folder = std::filesystem::path(solution.path).parent_path();
      if (folder.empty() || std::filesystem::is_directory(folder, error))
        std::cerr << "ryx-host: --new-solution " << shellWord(solution.path)
                  << " makes it, a solution file holding the demo solution\n";
      else
        explainNoFolder(folder, " either");
      return;
    }
  } else if (status.code == hostdb::errors::kNameExists) {
    // A file goes by its name without the extension, and one file of a name is open at a time.
    for (std::size_t i = 0; i < options.solutions.size(); ++i) {
      const std::string name = std::filesystem::path(options.solutions[i].path).stem().string();
      for (std::size_t j = 0; j < i; ++j) {
        const SolutionFile& earlier = options.solutions[j];
        if (!hostdb::detail::equalNames(std::filesystem::path(earlier.path).stem().string(), name))
          continue;
        // One file by two paths: the message says so, and no copy is wanted.
        std::error_code error;
        if (std::filesystem::equivalent(earlier.path, options.solutions[i].path, error)) return;
        std::cerr << "ryx-host: \"" << earlier.path << "\" and \"" << options.solutions[i].path
                  << "\" are both named \"" << name
                  << "\", after their files; the host opens one file of a name at a time: open "
                     "them in separate runs, or open a copy of one under another name\n";
        return;
      }
    }
  } else if (status.code == hostdb::errors::kFileNotHostFile) {
    std::cerr << "ryx-host: --solution opens only a solution file, as --new-solution makes one; "
                 "to make one, give --new-solution a path where no file is yet, such as "
                 "mine.sqlite\n";
  }
}

std::shared_ptr<ryxhost::SqliteEngine> openSolution(const Options& options,
                                                    std::string* description) {
  hostdb::Status status;
  std::shared_ptr<ryxhost::SqliteEngine> engine;
  if (options.solutions.empty()) {
    engine = ryxhost::openDemoSolution({}, &status);
    if (engine)
      *description = "\"" + engine->fileNames().front() + "\" (the demo solution, in memory)";
  } else {
    std::vector<std::string> paths;
    for (const SolutionFile& solution : options.solutions) {
      if (solution.make) {
        status = hostdb::writeDemoSolutionFile(solution.path);
        if (!status.ok()) {
          std::cerr << "ryx-host: cannot make the solution " << solution.path << ": "
                    << status.message << " (error " << status.code << ")\n";
          explainNotMade(solution.path);
          return nullptr;
        }
        std::cout << "Made:      " << shellWord(solution.path)
                  << ", a new solution file holding the demo solution's records; later runs "
                     "open it with --solution "
                  << shellWord(solution.path) << "\n";
      }
      paths.push_back(solution.path);
    }
    engine = ryxhost::openSolution(paths, &status);
    if (engine) {
      const std::vector<std::string> names = engine->fileNames();
      for (std::size_t i = 0; i < names.size() && i < paths.size(); ++i) {
        if (i == 1) *description += "\n           also open: ";
        if (i > 1) *description += ", ";
        *description += "\"" + names[i] + "\" (" + paths[i] + ")";
      }
    }
  }
  if (!engine) {
    // One path as given; several each in quotes, since a path may hold a blank.
    std::string files;
    const std::size_t count = options.solutions.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (count == 1) {
        files = " " + options.solutions[i].path;
        break;
      }
      files += (i == 0 ? " files \"" : i + 1 == count ? " and \"" : ", \"") +
               options.solutions[i].path + "\"";
    }
    std::cerr << "ryx-host: cannot open the solution" << files << ": " << status.message
              << " (error " << status.code << ")\n";
    explainNotOpened(options, status);
  }
  return engine;
}

// Checks the solution file at `path` as SQLite's integrity_check does: its calculation fields
// are computed and its number fields ordered by the host's own SQL functions, which the check
// needs to read them. The file is looked at as a run looks at it, and opened so that nothing is
// written into it or made or changed beside it. Prints "ok" or each fault, and answers the exit
// status.
int checkSolutionFile(const std::string& path) {
  hostdb::Status status;
  bool logUnread = false;
  sqlite3* db = hostdb::openForCheck(path, &status, &logUnread);
  if (!db) {
    struct stat info {};
    if (status.code == hostdb::errors::kFileMissing && ::stat(path.c_str(), &info) != 0)
      std::cerr << "ryx-host: there is no solution file at " << path << "\n";
    else
      std::cerr << "ryx-host: " << path << " cannot be checked: " << status.message << "\n";
    if (status.code == hostdb::errors::kFileNotHostFile)
      std::cerr << "ryx-host: --check checks only a solution file, as --new-solution makes one\n";
    if (logUnread)
      std::cerr << "ryx-host: a run folds the log into the file as it closes it, where the file may be written: "
                   "chmod u+w "
                << shellWord(path) << "; ryx-host --solution " << shellWord(path) << " </dev/null\n";
    return kStatusNotLoaded;
  }
  const auto failed = [&](const char* what) {
    std::cerr << "ryx-host: " << path << " cannot be checked: " << what << "\n";
    sqlite3_close_v2(db);
    return kStatusNotLoaded;
  };
  // A page the check cannot read at all (the schema's among them) stops it, as a fault of its own.
  const auto stopped = [&](int rc) {
    std::cout << sqlite3_errstr(rc) << "\n";
    sqlite3_close_v2(db);
    return kStatusCheckFailed;
  };
  sqlite3_stmt* check = nullptr;
  if (const int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr); rc != SQLITE_OK)
    return (rc & 0xff) == SQLITE_CORRUPT ? stopped(rc) : failed(sqlite3_errmsg(db));
  bool whole = false;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
    const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    const std::string text = line ? line : "";
    whole = text == "ok";
    std::cout << text << "\n";
  }
  sqlite3_finalize(check);
  if ((rc & 0xff) == SQLITE_CORRUPT) return stopped(rc);
  if (rc != SQLITE_DONE) return failed(sqlite3_errstr(rc));
  sqlite3_close_v2(db);
  return whole ? 0 : kStatusCheckFailed;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false;
  if (!parseOptions(argc, argv, &options, &help)) return kStatusWrongCommandLine;
  if (help) {
    std::cout << kUsage;
    return 0;
  }
  if (!options.check.empty()) {
    if (!options.solutions.empty() || !options.calculations.empty() || options.listFunctions ||
        options.preferences) {
      std::cerr << "ryx-host: --check takes no solution, calculation, --functions or "
                   "--preferences beside it\n";
      return kStatusWrongCommandLine;
    }
    return checkSolutionFile(options.check);
  }

  // The window toolkit of the process reads these as it starts, as a person sits in front of
  // the host: the steps to take in every modal dialog, and that runs are to be reported.
  if (!options.uiScript.empty()) setenv("RYX_UI_SCRIPT", options.uiScript.c_str(), 1);
  setenv("RYX_UI_REPORT", "1", 1);
  // Where the toolkit notes each failure of the script, for the exit status.
  const int uiFailures = memfd_create("ryx-host UI failures", MFD_CLOEXEC);
  if (uiFailures >= 0)
    setenv("RYX_UI_FAILURES_FD", std::to_string(uiFailures).c_str(), 1);
  else
    unsetenv("RYX_UI_FAILURES_FD");  // never a descriptor the caller's environment named
  if (!options.snapshots.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.snapshots, error);
    if (error) {
      std::cerr << "ryx-host: cannot make the folder " << options.snapshots << ": "
                << error.message() << "\n";
      return kStatusNotLoaded;
    }
    setenv("RYX_UI_SNAPSHOTS", options.snapshots.c_str(), 1);
  }
  const std::string library = libraryPath(options.plugin);
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::cerr << "ryx-host: cannot load the plug-in " << library << ": " << dlerror() << "\n";
    return kStatusNotLoaded;
  }
  auto entry = reinterpret_cast<FMX_ExternCallProc>(dlsym(handle, "FMExternCallProc"));
  if (!entry) {
    std::cerr << "ryx-host: " << library << " has no entry FMExternCallProc\n";
    return kStatusNotLoaded;
  }

  std::string solutionDescription;
  const std::shared_ptr<ryxhost::SqliteEngine> engine = openSolution(options, &solutionDescription);
  if (!engine) return kStatusNotLoaded;
  ryxhost::setHostEngine(engine);
  const auto session = static_cast<fmx::ptrtype>(options.session);
  ryxhost::setCurrentEnvironment(session);

  int status = 0;
  {
    LoadedPlugin plugin(entry, static_cast<fmx::int16>(options.apiVersion));
    const std::u16string hostVersion = ryxhost::utf16FromUTF8(options.hostVersion);
    const std::int64_t answer = plugin.init(static_cast<fmx::uint8>(options.appType), hostVersion);
    std::cout << "Plug-in:   " << utf8(plugin.getString(128)) << " (" << library << ")\n"
              << "           " << utf8(plugin.getString(129)) << "\n"
              << "Host:      extension version " << options.apiVersion << ", application type "
              << options.appType << ", version \"" << options.hostVersion << "\"; init answered "
              << answer << "\n";
    if (answer != kInitLoaded) {
      std::cerr << "ryx-host: the plug-in refused to load (init answered " << answer << ")\n";
      if (answer == kInitWrongAPIVersion)
        std::cerr << "ryx-host: it loads on hosts of extension version " << kLowestAPIVersion
                  << " to " << kHighestAPIVersion << "; give --api-version one of those (default "
                  << kDefaultAPIVersion << ")\n";
      else if (options.appType >= kFirstServerAppType)
        std::cerr << "ryx-host: it refuses the server products (application type "
                  << kFirstServerAppType << " and above); give --app-type 0 to "
                  << kFirstServerAppType - 1 << ", a client application (default "
                  << kDefaultAppType << ")\n";
      status = kStatusNotLoaded;
    } else {
      std::cout << "Solution:  " << solutionDescription << "\n"
                << "Functions: " << ryxhost::registeredFunctions().size()
                << " registered (ryx-host --functions lists them)\n";

      if (options.preferences) {
        std::cout << "\nApplication preferences: the plug-in's preferences message sent\n";
        plugin.appPrefs();
      }
      const bool readInput =
          options.calculations.empty() && !options.listFunctions && !options.preferences;
      const bool prompt = readInput && isatty(STDIN_FILENO);
      const ryxhost::Owned<fmx::ExprEnv> environment = ryxhost::newEnvironment(session);
      const auto evaluate = [&](const std::string& calculation) {
        if (!prompt) std::cout << "\n> " << calculation << "\n";
        ryxhost::HostValue value;
        hostdb::Status result =
            engine->evaluate(*environment, ryxhost::utf16FromUTF8(calculation), &value);
        std::string shown;
        if (result.ok()) {
          // A result with no room to be shown fails as one with no room to be made.
          try {
            shown = displayText(value);
          } catch (const std::bad_alloc&) {
            result = hostdb::outOfMemory();
          }
        }
        if (result.ok()) {
          std::cout << shown << "\n";
        } else {
          std::cout << "Error " << result.code << ": " << result.message << "\n";
          status = kStatusCalculationFailed;
        }
        // A program that feeds the calculations one by one reads each answer as it comes.
        if (readInput) std::cout << std::flush;
        for (int i = 0; i < options.idle; ++i) plugin.idle(0, session);
      };
      if (prompt)
        std::cout << "\nType a calculation, such as RyxTavrel_Version( \"long\" ), and Return; "
                     "\"quit\" ends.\n";
      if (!options.calculations.empty()) {
        for (const std::string& calculation : options.calculations) evaluate(calculation);
      } else if (readInput) {
        InputLines input;
        std::string line;
        while (true) {
          if (prompt) std::cout << "\n> " << std::flush;
          if (!input.next(&line) || line == "quit") break;
          if (!line.empty()) evaluate(line);
        }
      }
      if (options.listFunctions) printFunctions(std::cout);
      std::cout << std::flush;
      giveClosingIdleTime(plugin, *engine, session);
      plugin.endSession(session);
      std::cout << "\nSession " << options.session << " ended; plug-in shut down.\n";
    }
    plugin.shutdown();
  }
  ryxhost::setHostEngine(nullptr);
  if (status == 0 && uiFailures >= 0 && lseek(uiFailures, 0, SEEK_END) > 0)
    status = kStatusUIScriptFailed;
  return status;
}
