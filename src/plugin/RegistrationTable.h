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
#include <span>

#include "fmx/FMWrapper.h"
#include "functions/FunctionRegistration.h"

// Registers every row of the plug-in's table, in order, also the rows after one the host
// refused or failed; each refused row is withdrawn and tried once more at the end. 0 when all
// are registered; else the host's error for the first row refused twice, or, when only
// faults remain, the first fault is raised again (the other rows stay registered either way).
std::int16_t pluginRegisterFunctions();
// Withdraws the file-function ids, then every id of the table, whatever the host answers to
// any of them; a fault of the host is raised again once every id was tried.
void pluginUnregisterFunctions();
// Withdraws the 21 file-function ids 2010 to 2130, which nothing in the plug-in registers.
void fileUnregisterFunctions();

// The plug-in's table, in registration order.
std::span<const FunctionRegistration* const> pluginFunctionTable();

// The passes over any table; the two functions above run them over the plug-in's own.
std::int16_t registerFunctionTable(std::span<const FunctionRegistration* const> table);
void unregisterFunctionTable(std::span<const FunctionRegistration* const> table);
