// RegistrationTable: how the host learns of the plug-in's calculation functions, and forgets
// them again.
//
// Every function has one row, a FunctionRegistration, defined in the function's own file
// (Function_Version.cpp holds the row of RyxTavrel_Version) and listed once, in registration
// order, in RegistrationTable.cpp. A row says everything the host is told: id, name,
// prototype, description, search words, parameter help, parameter range, flags, callback.
// The data functions' callbacks are declared in FunctionCallbacks.h.
//
// pluginRegisterFunctions hands every row to the host under the plug-in id "Ryxt":
//   name         "RyxTavrel_" + name
//   prototype    "RyxTavrel_" + prototype, and while the preference "AddHelp" is on (it is
//                by default) the comment "\r/* " + description + "\r" + help + " */"
//   description  tag words + " RyxTavrel Ryx Tavrel|" + description (hosts from FileMaker 15
//                on, which take a description; older hosts see it only in the comment)
// Hosts before FileMaker 11 get the rows' older variants of prototype, help and flags.
//
// pluginUnregisterFunctions withdraws the same ids, after a fixed set of file-function ids
// that nothing registers. The host entry registers at init and unregisters at shutdown;
// Configure and the preferences dialog do both when "AddHelp" changed, so that the host shows
// the prototypes with or without their help.
//
// Host faults (the SDK's error record) are raised as exceptions and not caught here: the
// callers' catch-alls take them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fmx/FMWrapper.h"

// One registered calculation function. Texts are UTF-16; help lines are joined by single
// carriage returns. An older variant that is not given is the same as the current one.
struct FunctionRegistration {
  std::int16_t functionId;
  std::u16string_view name;         // the bare name, as "Version"
  std::u16string_view prototype;    // after "RyxTavrel_", FileMaker 11 and later
  std::u16string_view description;  // may be empty
  std::u16string_view tagWords;     // search words, as "Version Auto Update vau"
  std::u16string_view help;         // FileMaker 11 and later; may be empty
  std::int16_t minArgs;
  std::int16_t maxArgs;  // -1: no upper limit
  std::uint32_t flags;   // FileMaker 11 and later
  fmx::ExternalFunction callback;
  // Hosts before FileMaker 11.
  std::optional<std::u16string_view> prototypeOld = std::nullopt;
  std::optional<std::u16string_view> helpOld = std::nullopt;
  std::optional<std::uint32_t> flagsOld = std::nullopt;
};

// The compatibility flags most functions carry.
inline constexpr std::uint32_t kFunctionFlagsDefault = 0xFF01;

// Registers every row of the plug-in's table, in order. 0 when all were registered; else the
// host's error for the first refused row, and the rows after it are not tried (those before
// it stay registered).
std::int16_t pluginRegisterFunctions();
// Withdraws the file-function ids, then every id of the table; the host's answers are not
// looked at.
void pluginUnregisterFunctions();
// Withdraws the 21 file-function ids 2010 to 2130, which nothing in the plug-in registers.
void fileUnregisterFunctions();

// The plug-in's table, in registration order.
std::span<const FunctionRegistration* const> pluginFunctionTable();

// The passes over any table; the two functions above run them over the plug-in's own.
std::int16_t registerFunctionTable(std::span<const FunctionRegistration* const> table);
void unregisterFunctionTable(std::span<const FunctionRegistration* const> table);
