// ClosedFolder: a folder opened by descriptor once every folder on the way to it was judged
// closed to others (ItemOwnership.h), so that what is then done in it (files made, read,
// renamed) stays in that folder whatever anyone renames or puts in the place of it, or of a
// folder above it, after the look.
//
// Each level is opened relative to the one above with O_NOFOLLOW and judged on its descriptor
// (fstat), never by path. A symbolic link on the way is followed only where a folder closed to
// others holds it (so only its owner can have put it there), and then the whole way to its
// target is judged from the root down: every folder closed to others (the superuser may own
// them), the last one this user's. The way is taken as the system takes it: a relative link is
// read against the folder that holds it as the system finds it (the links on the way to that
// folder resolved), and ".." goes up from there. A folder on such a way that others may write
// still serves where it is sticky and the next item on the way is this user's or the
// superuser's (folderGuardsItem), as /tmp serves on the way to a folder of the user's in it;
// the folder a way ends in never does.
//
// A refusal names the folder refused, why in the words of ItemOwnership.h, and what to do about
// it: "chmod go-w" where others, other members of a group or a user its access list names may
// write it (and, for a folder of this user's on such a way, "chmod +t", which keeps it shared),
// moving it away where it is another user's or no folder; for a link whose way is refused, the
// link, what is wrong on its way, and moving the link away.
//
// Usage:
//   ClosedFolder folder;
//   ucstring refusal = folder.openFrom(preferencesPath, /*superuserMayOwn=*/true);
//   for (const ucstring& level : levels)
//     if (refusal.empty()) refusal = folder.enter(level);
//   if (refusal.empty()) ... openFileAt(folder.descriptor(), ...) ...
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "core/files/ItemOwnership.h"
#include "core/text/ucstring.h"

class ClosedFolder {
 public:
  // What a refusal was about: a folder that others may change or that is another user's, or
  // one that could not be opened at all (gone, no folder, no permission).
  enum class Refusal { None, NotClosed, NotOpened };

  ClosedFolder() = default;
  ClosedFolder(ClosedFolder&& other) noexcept;
  ClosedFolder& operator=(ClosedFolder&& other) noexcept;
  ClosedFolder(const ClosedFolder&) = delete;
  ClosedFolder& operator=(const ClosedFolder&) = delete;
  ~ClosedFolder();

  // Opens the folder at the absolute POSIX `path` (the links on the way to it followed, as the
  // system gives it) and judges it: closed to others, this user's or, with `superuserMayOwn`,
  // the superuser's. Empty text when open, else the refusal: the folder's path, "; " and why,
  // with what to do.
  ucstring openFrom(const std::string& path, bool superuserMayOwn);
  // Opens the folder at the absolute POSIX `path` judging every folder from the root down.
  ucstring openFromRoot(const std::string& path);
  // Goes into the folder `name` of this one, which must be this user's and closed to others.
  // A symbolic link at the name is followed as the header says. On a refusal this object
  // is closed.
  ucstring enter(const ucstring& name);
  // enter, making the folder first, with the permission bits `mode` (less the umask), where
  // nothing is at the name.
  ucstring enterMaking(const ucstring& name, std::uint16_t mode);

  // While the item `*name` of this folder is a symbolic link, this object becomes the folder
  // that holds what the link names, its way judged from the root down (every folder closed to
  // others, the last one this user's), and `*name` the named item's name; `*named` (may be
  // null) receives the path the last link names (once its folder is judged, that folder as the
  // system resolves it). Empty text when done, also when nothing is at the name; else the
  // refusal, after which this object is closed.
  ucstring followLinks(std::string* name, std::string* named);
  // Another object for the same folder, on a descriptor of its own.
  ClosedFolder duplicate() const;

  bool isOpen() const { return fd_ >= 0; }
  int descriptor() const { return fd_; }
  // The path the folder was reached by (links not resolved).
  const std::string& path() const { return path_; }
  // What the last refusal was about.
  Refusal refusal() const { return refusal_; }

  void close();

 private:
  // Takes one item of a way from this folder: a folder, ".." or a link. `superuserMayOwn`
  // and `onTheWay` (more of the way follows) say how the folder reached is judged; a folder
  // is made with `makeMode` where nothing is at the name, when it is not negative.
  ucstring step(const std::string& name, bool superuserMayOwn, bool onTheWay, int* hops,
                int makeMode);
  // Goes along the absolute `way` from the root, judging as the header says; the folder it
  // ends in is judged as step judges one.
  ucstring walkFromRoot(const std::string& way, bool lastSuperuserMayOwn, bool onTheWay,
                        int* hops);
  // Judges the folder just reached, as step says.
  ucstring judgeHere(bool superuserMayOwn, bool onTheWay);
  // Closes this object and answers the refusal text: path, "; ", why and ": " what to do.
  ucstring refuse(Refusal kind, const std::string& path, const std::string& why,
                  const std::string& fix);
  // The refusal of the link at `link` whose way was just refused.
  ucstring refuseLink(const std::string& link);

  int fd_ = -1;
  std::string path_;
  std::string physical_;
  ItemAccess access_;
  // This folder serves only as long as the next item on the way is one it guards.
  bool guardPending_ = false;
  bool guardSuperuserMayOwn_ = false;
  Refusal refusal_ = Refusal::None;
  std::string refusedPath_;
  std::string refusedWhy_;
};
