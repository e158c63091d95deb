// UserGroups: who belongs to a group, as the system's directory service tells it.
//
// Here the answer comes from the group and password databases (getgrgid, getpwent) unless a
// test has set the members of a group, so that a test can say who is in a group without
// touching the machine's databases. Every question reads the databases afresh: finding the
// users whose primary group it is walks every user there is.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The users who belong to `group`: each user whose primary group it is and each user named in
// its member list (a name that no user has is answered as (uid_t)-1). A user may appear more
// than once. False when the group is not known or the databases cannot be read.
bool groupMembers(gid_t group, std::vector<uid_t>* members);

// ---- Stand-in controls, for tests ----

// From now on groupMembers answers `members` for `group`.
void setGroupMembersForTesting(gid_t group, const std::vector<uid_t>& members);
// From now on groupMembers finds no group `group`.
void setGroupUnknownForTesting(gid_t group);
// Back to the databases for every group.
void resetGroupMembersForTesting();
// How many times groupMembers has been asked since the process started, whoever answered.
unsigned long groupMembersQuestionsForTesting();
// From now on the users are read from the file at `path`, in the password file's format, in
// place of the password database (so that a benchmark can stand on a directory of many users);
// an empty path goes back to the database.
void setPasswordFileForTesting(const std::string& path);
