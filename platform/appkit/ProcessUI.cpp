#include "appkit/ProcessUI.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "appkit/Text.h"
#include "appkit/Window.h"

namespace appkit {
namespace {

// The next word or "quoted text" of `in`; false at the end or on an unclosed quote.
bool nextToken(std::istringstream& in, std::string* token, bool* quoted) {
  in >> std::ws;
  if (in.peek() == EOF || in.peek() == '#') return false;  // a comment ends the line
  *quoted = in.peek() == '"';
  if (!*quoted) return static_cast<bool>(in >> *token);
  in.get();
  token->clear();
  for (int c = in.get(); c != '"'; c = in.get()) {
    if (c == EOF) return false;
    if (c == '\\' && in.peek() != EOF) c = in.get();
    token->push_back(char(c));
  }
  return true;
}

bool targetOf(const std::string& token, bool quoted, UITarget* target) {
  if (quoted) {
    *target = UITarget(stringFromUTF8(token));
    return true;
  }
  char* end = nullptr;
  const long tag = std::strtol(token.c_str(), &end, 10);
  if (token.empty() || *end) return false;
  *target = UITarget(tag);
  return true;
}

UIScript& processScript() {
  static UIScript* script = new UIScript;
  return *script;
}

}  // namespace

std::string parseUIScript(const std::string& text, UIScript* script) {
  struct Parsed {
    std::string command;
    UITarget target{0};
    std::string text;
    bool hasTarget = false;
  };
  std::vector<Parsed> steps;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::istringstream in(line);
    std::string command, token;
    bool quoted = false;
    if (!nextToken(in, &command, &quoted)) continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    Parsed step;
    step.command = command;
    if (command == "click" || command == "check" || command == "uncheck") {
      if (!nextToken(in, &token, &quoted) || !targetOf(token, quoted, &step.target))
        return where + command + " needs a \"title\" or a tag";
      step.hasTarget = true;
    } else if (command == "type") {
      if (!nextToken(in, &token, &quoted)) return where + "type needs a \"text\"";
      std::string more;
      bool moreQuoted = false;
      if (nextToken(in, &more, &moreQuoted)) {
        if (!targetOf(token, quoted, &step.target) || !moreQuoted)
          return where + "type takes a target and a \"text\"";
        step.hasTarget = true;
        step.text = more;
      } else {
        if (!quoted) return where + "the text to type is written in quotes";
        step.text = token;
      }
    } else if (command == "press") {
      if (!nextToken(in, &token, &quoted) ||
          (token != "return" && token != "escape" && token != "tab" && token != "shift-tab"))
        return where + "press takes return, escape, tab or shift-tab";
      step.text = token;
    } else {
      return where + "unknown step " + command;
    }
    if (nextToken(in, &token, &quoted)) return where + "more than one step on the line";
    steps.push_back(step);
  }
  for (const Parsed& s : steps) {
    if (s.command == "click") script->click(s.target);
    else if (s.command == "check") script->check(s.target, true);
    else if (s.command == "uncheck") script->check(s.target, false);
    else if (s.command == "type" && s.hasTarget) script->type(s.target, stringFromUTF8(s.text));
    else if (s.command == "type") script->type(stringFromUTF8(s.text));
    else if (s.text == "return") script->pressReturn();
    else if (s.text == "escape") script->pressEscape();
    else if (s.text == "tab") script->pressTab();
    else script->pressShiftTab();
  }
  return {};
}

bool reportsModalRuns() {
  const char* report = std::getenv("RYX_UI_REPORT");
  return report && *report;
}

void noteUIScriptFailure(const std::string& text) {
  const char* named = std::getenv("RYX_UI_FAILURES_FD");
  if (!named || !*named) return;
  int fd = -1;
  const char* end = named + std::char_traits<char>::length(named);
  if (std::from_chars(named, end, fd).ptr != end || fd < 0) return;
  const std::string line = text + "\n";
  // The line is a signal, not a record: a short write still tells that a script failed.
  if (::write(fd, line.data(), line.size()) < 0) return;
}

void installProcessUIScript(Application& application) {
  static bool done = false;
  if (done) return;
  done = true;
  const char* path = std::getenv("RYX_UI_SCRIPT");
  if (!path || !*path) return;
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string error = file ? parseUIScript(text.str(), &processScript()) : "cannot be read";
  if (!error.empty()) {
    std::cerr << "ryx-host: the UI script " << path << ": " << error << "\n";
    noteUIScriptFailure(std::string("the UI script ") + path + ": " + error);
    processScript().clear();
    return;
  }
  application.setUIScript(&processScript());
}

namespace {

WindowSnapshotter gSnapshotter = nullptr;

}  // namespace

void setWindowSnapshotter(WindowSnapshotter snapshotter) { gSnapshotter = snapshotter; }

void snapshotModalWindow(const Window& window, bool end) {
  // Windows are numbered as they are shown; a run's end picture takes its own window's number,
  // also when a modal run inside it showed others.
  static int shown = 0;
  static std::vector<int> running;
  const char* folder = std::getenv("RYX_UI_SNAPSHOTS");
  if (!folder || !*folder || !gSnapshotter) return;
  int windowNumber = shown;
  if (!end) {
    windowNumber = ++shown;
    running.push_back(windowNumber);
  } else if (!running.empty()) {
    windowNumber = running.back();
    running.pop_back();
  }
  // The title as a file name, in UTF-8: path separators and control characters become blanks.
  String name = window.title();
  for (char16_t& c : name)
    if (c == u'/' || c < 0x20 || (c >= 0x7F && c < 0xA0)) c = u' ';
  char number[16];
  std::snprintf(number, sizeof number, "%02d", windowNumber);
  const std::string path =
      std::string(folder) + "/" + number + " " + utf8FromString(name) + (end ? " end" : "") + ".png";
  const std::string error = gSnapshotter(window, path);
  if (!error.empty())
    std::cerr << "ryx-host: no picture of \"" << utf8FromString(window.title()) << "\": " << error << "\n";
}

}  // namespace appkit
