// Solutions built from scripts of SQL statements and model directives.
#include "db/Solution.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <vector>

#include "db/FilePlace.h"
#include "db/SqlTokens.h"

namespace hostdb {

using namespace detail;

// Defined in the source file that the build generates from host/demo/Sales.sql.
extern const std::string_view kDemoSolutionScript;

namespace {

// One ";"-separated item of a script, as tokens and as its own text.
struct Item {
  std::vector<Token> tokens;
  std::string_view text;
  size_t offset = 0;
};

class ItemReader {
 public:
  explicit ItemReader(const Item& item) : item_(item) {}

  bool word(std::string_view w) {
    if (pos_ < item_.tokens.size() && isWord(item_.tokens[pos_], w)) {
      ++pos_;
      return true;
    }
    return false;
  }

  // A name or a text literal: the directives take either.
  bool name(std::string& out) {
    if (pos_ >= item_.tokens.size()) return false;
    const Token& t = item_.tokens[pos_];
    if (t.kind == TokenKind::quotedIdentifier || t.kind == TokenKind::string) {
      out = t.value;
    } else if (t.kind == TokenKind::identifier) {
      out = std::string(t.text);
    } else {
      return false;
    }
    ++pos_;
    return true;
  }

  bool symbol(std::string_view s) {
    if (pos_ < item_.tokens.size() && isSymbol(item_.tokens[pos_], s)) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool number(std::int64_t& out) {
    if (pos_ >= item_.tokens.size() || item_.tokens[pos_].kind != TokenKind::number) return false;
    std::string_view digits = item_.tokens[pos_++].text;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
    return ec == std::errc() && end == digits.data() + digits.size();
  }

  bool atEnd() const { return pos_ == item_.tokens.size(); }

  // The item's text from the current token to its end.
  std::string_view rest() const {
    if (atEnd()) return {};
    return item_.text.substr(item_.tokens[pos_].offset - item_.offset);
  }

 private:
  const Item& item_;
  size_t pos_ = 0;
};

std::optional<FieldType> resultType(const std::string& word) {
  if (equalWords(word, "varchar") || equalWords(word, "text")) return FieldType::text;
  if (equalWords(word, "numeric") || equalWords(word, "decimal") || equalWords(word, "number")) return FieldType::number;
  if (equalWords(word, "date")) return FieldType::date;
  if (equalWords(word, "time")) return FieldType::time;
  if (equalWords(word, "timestamp")) return FieldType::timestamp;
  if (equalWords(word, "longvarbinary") || equalWords(word, "container")) return FieldType::container;
  return std::nullopt;
}

Status malformed(std::string_view directive) {
  return Status::failure(errors::kSqlSyntax, "The " + std::string(directive) + " directive is malformed.");
}

Status runItem(File& file, const Item& item) {
  ItemReader r(item);
  std::string a;
  std::string b;
  if (r.word("FILE")) {
    if (!r.name(a) || !r.atEnd()) return malformed("FILE");
    // A solution on disk goes by the name of its file.
    if (!file.path().empty()) return Status::success();
    return file.setName(a);
  }
  if (r.word("OCCURRENCE")) {
    if (!r.name(a) || !r.word("OF") || !r.name(b) || !r.atEnd()) return malformed("OCCURRENCE");
    return file.addOccurrence(a, b);
  }
  if (r.word("CALCULATION")) {
    std::string type;
    if (!r.name(a) || !r.symbol(".") || !r.name(b) || !r.name(type) || !r.word("AS") || r.atEnd()) return malformed("CALCULATION");
    auto t = resultType(type);
    if (!t) return malformed("CALCULATION");
    return file.addField(a, {b, *t, false, FieldClass::calculated, std::string(r.rest())});
  }
  if (r.word("LAYOUT")) {
    if (!r.name(a) || !r.word("ON") || !r.name(b)) return malformed("LAYOUT");
    std::vector<std::string> fields;
    if (r.word("FIELDS")) {
      do {
        std::string field;
        if (!r.name(field)) return malformed("LAYOUT");
        fields.push_back(field);
      } while (r.symbol(","));
    }
    if (!r.atEnd()) return malformed("LAYOUT");
    return file.addLayout(a, b, fields);
  }
  if (r.word("WINDOW")) {
    Window w;
    if (!r.word("LAYOUT") || !r.name(w.layout)) return malformed("WINDOW");
    if (r.word("RECORD") && !r.number(w.recordId)) return malformed("WINDOW");
    if (!r.atEnd()) return malformed("WINDOW");
    return file.setWindow(w);
  }
  std::string ignored;
  return file.executeSQLText(item.text, {}, ",", "\r", &ignored);
}

// Moves the file `from` to `to` unless a name `to` exists; -1 with errno set when it is not
// moved. Renaming without replacing is atomic; a file system that cannot do it gets a hard link,
// which fails just as surely on a name that is taken.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EPERM) return -1;
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
}

Status notWritten(const std::string& path, const std::string& reason) {
  return Status::failure(errors::kUnableToCreateFile,
                         "The file " + quoteName(path) + " cannot be written: " + reason + ".");
}

}  // namespace

Status loadSolution(File& file, std::string_view script) {
  std::vector<Token> tokens;
  if (Status s = tokenizeSql(script, tokens); !s.ok()) return s;
  std::vector<Item> items;
  Item current;
  auto finish = [&] {
    if (current.tokens.empty()) return;
    const Token& last = current.tokens.back();
    current.offset = current.tokens.front().offset;
    current.text = script.substr(current.offset, last.offset + last.text.size() - current.offset);
    items.push_back(std::move(current));
    current = {};
  };
  for (auto& t : tokens) {
    if (isSymbol(t, ";")) {
      finish();
    } else {
      current.tokens.push_back(std::move(t));
    }
  }
  finish();
  for (size_t i = 0; i < items.size(); ++i) {
    if (Status s = runItem(file, items[i]); !s.ok()) {
      s.message = "Item " + std::to_string(i + 1) + " (" + describePosition(script, items[i].offset) + "): " + s.message;
      return s;
    }
  }
  return Status::success();
}

std::string_view demoSolutionScript() { return kDemoSolutionScript; }

std::unique_ptr<File> createDemoSolution(const std::string& path, Status* status) {
  Status local;
  Status& st = status ? *status : local;
  auto file = File::create(path, "Sales", &st);
  if (!file) return nullptr;
  if (st = loadSolution(*file, demoSolutionScript()); !st.ok()) return nullptr;
  return file;
}

Status writeDemoSolutionFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty()) return notWritten(path, "no path was given");
  if (struct stat info {}; ::lstat(path.c_str(), &info) == 0) {
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode)) {
      return Status::failure(errors::kUnableToCreateFile, "There is " + kindOfItem(info.st_mode) + " at " + quoteName(path) +
                                                              ", not a plain file; a new file is made only where nothing is.");
    }
    return Status::failure(errors::kUnableToCreateFile, "A file already exists at " + quoteName(path) + ".");
  }
  // A folder of its own beside the target holds the file while it is made, with any journal
  // files SQLite keeps next to it; one rename then puts the whole file in place.
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (std::string shared = sharedFolderRefusal(path, target.parent_path().string(), "made"); !shared.empty()) {
    return Status::failure(errors::kUnableToCreateFile, shared);
  }
  std::string scratch = (folder / ".new-solution-XXXXXX").string();
  if (!::mkdtemp(scratch.data())) return notWritten(path, std::strerror(errno));
  const fs::path made = fs::path(scratch) / target.filename();
  Status status;
  // Made and closed here; opened where it ends up, it is named after itself there, as every
  // file on disk is, so that solutions made so can be open together.
  createDemoSolution(made.string(), &status);
  if (status.ok()) {
    // Closed, the file is whole in itself; anything else still in the folder is a part of it.
    std::size_t entries = 0;
    for (auto it = fs::directory_iterator(scratch, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++entries;
    if (ec || entries != 1) status = notWritten(path, "its journal was not closed");
  }
  if (status.ok() && renameWithoutReplacing(made.string(), path) != 0) {
    status = errno == EEXIST ? Status::failure(errors::kUnableToCreateFile, "A file already exists at " + quoteName(path) + ".")
                             : notWritten(path, std::strerror(errno));
  }
  if (!status.ok()) status.code = errors::kUnableToCreateFile;
  fs::remove_all(scratch, ec);
  return status;
}

}  // namespace hostdb
