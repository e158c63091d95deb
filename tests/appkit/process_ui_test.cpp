// The script file of the process's scripted user: lines that are steps, and the reason the
// first line that is not a step is refused (nothing queued then).
#include <gtest/gtest.h>

#include "appkit/ProcessUI.h"

using namespace appkit;

namespace {

TEST(ProcessUIScript, StepsAndRefusals) {
  struct Case {
    const char* text;
    long steps;
    std::string error;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"# only a comment\n\n", 0, ""},
      {"click \"OK\"\ncheck 204\nuncheck \"Include # Extra\"\n", 3, ""},
      {"type 206 \"/Users/a b\"\ntype \"x\"\npress return\npress shift-tab\n", 4, ""},
      {"click \"OK\" # done\n", 1, ""},
      {"click\n", 0, "line 1: click needs a \"title\" or a tag"},
      {"click OK\n", 0, "line 1: click needs a \"title\" or a tag"},
      {"click \"OK\"\npress space\n", 0, "line 2: press takes return, escape, tab or shift-tab"},
      {"type unquoted\n", 0, "line 1: the text to type is written in quotes"},
      {"type 5 six\n", 0, "line 1: type takes a target and a \"text\""},
      {"click \"OK\" \"Cancel\"\n", 0, "line 1: more than one step on the line"},
      {"click \"OK\n", 0, "line 1: click needs a \"title\" or a tag"},
      {"wiggle 3\n", 0, "line 1: unknown step wiggle"},
  };
  for (const Case& c : cases) {
    UIScript script;
    EXPECT_EQ(parseUIScript(c.text, &script), c.error) << c.text;
    EXPECT_EQ(script.remaining(), c.steps) << c.text;
  }
}

}  // namespace
