#include "appkit/ProcessUI.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "appkit/Window.h"

namespace appkit {
namespace {

String utf16(const std::string& text) {
  // Scripts are UTF-8; the steps' titles and texts here are what a person reads and types.
  String out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t cp = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp = c & (0x3F >> extra);
    ++i;
    for (int k = 0; k < extra && i < text.size(); ++k, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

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
    *target = UITarget(utf16(token));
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
    else if (s.command == "type" && s.hasTarget) script->type(s.target, utf16(s.text));
    else if (s.command == "type") script->type(utf16(s.text));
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
  static int shown = 0;
  const char* folder = std::getenv("RYX_UI_SNAPSHOTS");
  if (!folder || !*folder || !gSnapshotter) return;
  if (!end) ++shown;
  // The title as a file name: path separators and control characters become blanks.
  std::string title(window.title().begin(), window.title().end());
  for (char& c : title)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = ' ';
  char number[16];
  std::snprintf(number, sizeof number, "%02d", shown);
  const std::string path =
      std::string(folder) + "/" + number + " " + title + (end ? " end" : "") + ".png";
  const std::string error = gSnapshotter(window, path);
  if (!error.empty()) std::cerr << "ryx-host: no picture of \"" << title << "\": " << error << "\n";
}

}  // namespace appkit
