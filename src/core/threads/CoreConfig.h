// CoreConfig: the core configuration, a small store of named variables behind the core
// configuration lock.
//
// The file references cache the mounted volumes' names here:
//   "RootVolName"         (string)  the boot volume's name
//   "RootVolNameTimeout"  (integer) seconds since 1970 until which "RootVolName" may be used
//   "VolNames"            (list)    lines of volume name + "=" + mount path
//   "VolNamesTimeout"     (integer) seconds since 1970 until which "VolNames" may be used
//
// The store and its lock live exactly as long as the worker thread runs: the worker builds
// them with ryxConfigInit as it starts and tears them down with ryxConfigShutdown as it ends;
// neither takes the lock, because no other thread uses the store at those moments.
//
// Usage (the store is used only while the process is multi-threaded):
//   if (!ryxMultiThreaded()) return;
//   ucstring error = lockRyxConfigLock(30000);
//   if (!error.empty()) { ... log error ...; return; }
//   RyxVariableList::iterator volNames;
//   if (getMutableRyxConfigVar(u"VolNames"_uc, &volNames).empty()) { ... }
//   unlockRyxConfigLock();                  // also when a variable was not found
#pragma once

#include "core/variables/RyxVariable.h"
#include "core/text/ucstring.h"

// Makes the core configuration lock, recursive, unless it exists.
void createRyxConfigLock();
// Takes the core configuration lock, waiting at most `milliseconds`. Empty text when held or
// while the process is not multi-threaded; else "Ryx Config Lock not created.", "Timed out
// trying to get Ryx Config Lock." or "Couldn't get Ryx Config Lock; Unknown Error: " + the
// error number (after which the lock counts as not created until ryxConfigInit).
ucstring lockRyxConfigLock(int milliseconds);
// Releases one hold of the lock while the process is multi-threaded; nothing otherwise.
void unlockRyxConfigLock();

// Points `*out` at the variable of that name (case-insensitive, first hit), for reading and
// writing. Takes no lock: the caller holds the core configuration lock. Empty text on
// success; else "Out Variable is NULL.", "Ryx Config Variables are NULL." or "Ryx Config
// Variable not found.".
ucstring getMutableRyxConfigVar(const ucstring& name, RyxVariableList::iterator* out);

// Creates the lock and the store with its four variables. Run by the worker as it starts.
void ryxConfigInit();
// Deletes the store and destroys the lock. Run by the worker as it ends.
void ryxConfigShutdown();
