// FunctionRegistration: one row of the table through which the host learns of a calculation
// function. Each function's file defines its own row; the plug-in's registration table lists
// them in registration order and hands them to the host.
#pragma once

#include <cstdint>
#include <optional>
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
