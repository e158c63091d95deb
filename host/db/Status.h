// Outcome of a stand-in host operation: the host's error code and, on failure, a message.
//
// The codes are the host's own numbers, so that the SDK layer can hand them to the plug-in
// unchanged. SQL failures are told apart the way the host tells them apart: a statement that
// does not parse, a table that does not exist and a field that does not exist each have a code
// of their own; everything else that the SQL engine refuses is a general SQL error.
#pragma once

#include <string>
#include <utility>

namespace hostdb {

namespace errors {
inline constexpr int kNone = 0;
inline constexpr int kFileReadOnly = 6;
inline constexpr int kRunningOutOfMemory = 7;
inline constexpr int kNameNotValid = 11;
inline constexpr int kNameExists = 12;
inline constexpr int kFileMissing = 100;
inline constexpr int kFieldMissing = 102;
inline constexpr int kLayoutMissing = 105;
inline constexpr int kTableMissing = 106;
inline constexpr int kFieldNotModifiable = 201;
inline constexpr int kFileNotHostFile = 807;
inline constexpr int kFileClosing = 820;
inline constexpr int kUnableToCreateFile = 800;
inline constexpr int kUnableToOpenFile = 802;
inline constexpr int kGenericCalculation = 1200;
inline constexpr int kTooFewParameters = 1201;
inline constexpr int kTooManyParameters = 1202;
inline constexpr int kUnexpectedEnd = 1203;
inline constexpr int kOperandExpected = 1204;
inline constexpr int kCommentNotTerminated = 1205;
inline constexpr int kTextNotTerminated = 1206;
inline constexpr int kUnbalancedParenthesis = 1207;
inline constexpr int kOperatorMissing = 1208;
inline constexpr int kVariableDefinedTwice = 1213;
inline constexpr int kInvalidGetParameter = 1215;
inline constexpr int kUnknownFunction = 1224;
// Any SQL failure that is neither a syntax error nor a missing table or field.
inline constexpr int kSqlError = 8309;
// The statement does not parse, uses an unknown function or a form the host does not run.
inline constexpr int kSqlSyntax = 8310;
}  // namespace errors

struct Status {
  int code = errors::kNone;
  std::string message;

  bool ok() const { return code == errors::kNone; }
  static Status success() { return {}; }
  static Status failure(int code, std::string message) { return {code, std::move(message)}; }
};

// The host's error 7, for work that could not have the memory it needed.
inline Status outOfMemory() { return Status::failure(errors::kRunningOutOfMemory, "Running out of memory."); }

}  // namespace hostdb
