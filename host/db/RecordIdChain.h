// A statement whose condition is a chain of record ids, "rowid=N or rowid=N ...", as a plug-in
// writes one to change, remove or confirm the records it found.
//
// SQLite reads such a chain as a tree as deep as the chain is long and refuses it past a
// thousand terms, and the translation reads it token by token, so that a few hundred records
// cost far more than the records themselves. The statement runs instead, as one statement
// however long its chain, with the condition ROWID IN the ids, which come as one parameter:
// the statement before the condition is translated and prepared once, and the ids are only
// read. Both conditions hold for the same records, and a query of one column of one table
// answers them in the same order (the order of their ids), so the answers are the same.
// Ids that leave no gap between the lowest and the highest (records made one after another)
// are one stretch, ROWID BETWEEN the lowest AND the highest, which SQLite walks once in order
// instead of looking up each id.
//
// Usage:
//   RecordIdChain chain;
//   if (findRecordIdChain(sql, chain)) {
//     translate chain.statement; if chain.isStretch and readStretchFromParameters(chain,
//     &translated), prepare it, bind chain.lowest and chain.highest to ?1 and ?2 and run it;
//     else if readIdsFromParameter(chain, &translated), prepare it, bind chain.ids to ?1 and
//     run it; when chain.statement does not translate so, run `sql` as it is (what SQLite
//     refuses in a translation, it refuses in the words before the condition, which `sql`
//     shares: that failure is the answer)
//   }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hostdb::detail {

struct RecordIdChain {
  std::string statement;  // the statement with the condition `rowid = ?` (rowid as written)
  std::string rowid;      // the word rowid as the first term writes it
  std::string ids;        // the ids as a JSON array, in the chain's order
  // Whether the ids, each counted once, are every whole number from `lowest` to `highest`.
  bool isStretch = false;
  std::int64_t lowest = 0;
  std::int64_t highest = 0;
};

// True when `sql` is DELETE FROM t, SELECT c FROM t, or UPDATE t SET ... (no FROM of its own),
// with no parameter, followed by WHERE and any number of terms rowid = digits (18 at most)
// joined by OR, and nothing after them but white space. The chain is read in one pass from its
// end, without recursion.
bool findRecordIdChain(std::string_view sql, RecordIdChain& out);

// Turns the translation of chain.statement into one that reads the ids from ?1; false when
// the translation does not end in the condition as the translator writes it (`rowid =` the
// argument function of ?1).
bool readIdsFromParameter(const RecordIdChain& chain, std::string* translated);

// Turns the translation of chain.statement into one whose condition is rowid BETWEEN ?1 AND
// ?2; false as readIdsFromParameter is.
bool readStretchFromParameters(const RecordIdChain& chain, std::string* translated);

}  // namespace hostdb::detail
