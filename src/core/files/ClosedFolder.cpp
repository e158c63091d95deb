/*
 * Walks to a folder one item at a time and keeps a single descriptor, fd_, for the folder reached
 * last; access_ holds what it was judged on. path_ is the way as it was asked for, physical_ the
 * same folder with links resolved, against which ".." and relative links are read. An open must
 * succeed before enter, enterMaking or followLinks. walkFromRoot calls step for each item, and
 * step calls walkFromRoot again for a link; one hop counter passed through both ends that
 * recursion. judgeHere passes or refuses each folder reached, and refuse closes the object, so no
 * refused folder stays open.
 */
#include "core/files/ClosedFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "core/files/ItemOwnership.h"
#include "core/files/RyxFileRef.h"
#include "core/text/StringConcatenator.h"
#include "core/text/StringUtilities.h"
#include "mac/FileReplace.h"

namespace {

// Links followed on one way, as the system allows.
constexpr int kMaximumLinks = 32;

constexpr char kNoFolder[] = "it is no Folder";
constexpr char kMoveAway[] = "move it away";
// What a refusal of a folder on the way adds to why it is not closed to others.
constexpr char kNotSticky[] = ", and it is not sticky";
constexpr char kItemAnotherUsers[] = " belongs to another User";

std::string errorText(OSErr error) {
  return "MacError: " + ucstringToUTF8String(RyxFileRef::ucstringFromMacError(error));
}

std::string joined(const std::string& folder, const std::string& name) {
  // The root already ends in the slash, so "/" and "a" give "/a" rather than "//a".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The items of a path as the system takes them one by one: empty items and "." left out,
// ".." kept.
std::vector<std::string> stepsOf(const std::string& path) {
  std::vector<std::string> steps;
  std::size_t start = 0;
  // "/a//./b/" gives "a" and "b". A start equal to the size is still allowed: substr then answers
  // an empty item, which is dropped, and end + 1 ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string item = path.substr(start, end - start);
    if (!item.empty() && item != ".") steps.push_back(item);
    start = end + 1;
  }
  return steps;
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "/a/b" gives "/a"; "/a" has its slash at 0 and gives "/".
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

// The source's descriptor becomes -1, so its destructor does not close the one that now belongs
// here.
ClosedFolder::ClosedFolder(ClosedFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)),
      physical_(std::move(other.physical_)), access_(std::move(other.access_)),
      guardPending_(other.guardPending_), guardSuperuserMayOwn_(other.guardSuperuserMayOwn_),
      refusal_(other.refusal_), refusedPath_(std::move(other.refusedPath_)),
      refusedWhy_(std::move(other.refusedWhy_)) {}

ClosedFolder& ClosedFolder::operator=(ClosedFolder&& other) noexcept {
  // Without this test a move onto itself would close the descriptor it is about to keep.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    physical_ = std::move(other.physical_);
    access_ = std::move(other.access_);
    guardPending_ = other.guardPending_;
    guardSuperuserMayOwn_ = other.guardSuperuserMayOwn_;
    refusal_ = other.refusal_;
    refusedPath_ = std::move(other.refusedPath_);
    refusedWhy_ = std::move(other.refusedWhy_);
  }
  return *this;
}

ClosedFolder::~ClosedFolder() { close(); }

void ClosedFolder::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  guardPending_ = false;
}

// `path` is often path_ itself; close leaves path_ alone, so the text can still be built from it
// and path() still answers after a refusal.
ucstring ClosedFolder::refuse(Refusal kind, const std::string& path, const std::string& why,
                              const std::string& fix) {
  close();
  refusal_ = kind;
  refusedPath_ = path;
  refusedWhy_ = why;
  return ucstringFromUTF8String(path + "; " + why + (fix.empty() ? "" : ": " + fix));
}

// The text is put together from refusedPath_ and refusedWhy_ before refuse overwrites them with
// the link's own. Where one link leads through another, the reasons therefore nest, the outermost
// link first.
ucstring ClosedFolder::refuseLink(const std::string& link) {
  // What is wrong lies on the way the link names, which may well be someone else's: what the
  // user can do is to move the link away.
  return refuse(refusal_, link,
                "it is a Link, and on its way " + refusedPath_ + ": " + refusedWhy_,
                "move the Link away");
}

ucstring ClosedFolder::openFrom(const std::string& path, bool superuserMayOwn) {
  close();
  refusal_ = Refusal::None;
  path_ = path;
  const OSErr opened = openFolder(path.c_str(), &fd_);
  if (opened == dirNFErr) return refuse(Refusal::NotOpened, path, kNoFolder, kMoveAway);
  if (opened != noErr) return refuse(Refusal::NotOpened, path, errorText(opened), "");
  if (!itemAccessAt(fd_, &access_)) return refuse(Refusal::NotOpened, path, errorText(ioErr), "");
  // Later steps extend physical_ by name, so it has to start from the resolved path; the path as
  // given is the fallback.
  if (folderPathOf(fd_, &physical_) != noErr) physical_ = path;
  return judgeHere(superuserMayOwn, false);
}

ucstring ClosedFolder::openFromRoot(const std::string& path) {
  int hops = 0;
  return walkFromRoot(path, false, false, &hops);
}

ucstring ClosedFolder::walkFromRoot(const std::string& way, bool lastSuperuserMayOwn,
                                    bool onTheWay, int* hops) {
  const std::vector<std::string> steps = stepsOf(way);
  // The root is judged here as a folder used itself, with the superuser accepted as owner: being
  // sticky would not be enough for it.
  ucstring refusal = openFrom("/", true);
  // The root itself as the folder the way ends in.
  if (refusal.empty() && steps.empty()) refusal = judgeHere(lastSuperuserMayOwn, onTheWay);
  for (std::size_t i = 0; refusal.empty() && i < steps.size(); ++i) {
    const bool last = i + 1 == steps.size();
    // For "/tmp/x" the item "tmp" is judged with both flags true, and "x" with the two the caller
    // gave.
    refusal = step(steps[i], !last || lastSuperuserMayOwn, !last || onTheWay, hops, -1);
  }
  return refusal;
}

ucstring ClosedFolder::enter(const ucstring& name) {
  int hops = 0;
  if (!isOpen()) return refuse(Refusal::NotOpened, path_, errorText(paramErr), "");
  return step(ucstringToUTF8String(name), false, false, &hops, -1);
}

ucstring ClosedFolder::enterMaking(const ucstring& name, std::uint16_t mode) {
  int hops = 0;
  if (!isOpen()) return refuse(Refusal::NotOpened, path_, errorText(paramErr), "");
  return step(ucstringToUTF8String(name), false, false, &hops, mode);
}

ucstring ClosedFolder::judgeHere(bool superuserMayOwn, bool onTheWay) {
  guardPending_ = false;
  const ItemOpenness openness = itemOpenness(access_, superuserMayOwn);
  if (openness == ItemOpenness::Closed) return ucstring();
  // The next item is not known yet, so this user stands in as its owner: the question is just
  // whether the folder could guard anything. /tmp, the superuser's with mode 1777, passes, and
  // step asks again with the real owner.
  if (onTheWay && folderGuardsItem(access_, geteuid(), superuserMayOwn)) {
    guardPending_ = true;
    guardSuperuserMayOwn_ = superuserMayOwn;
    return ucstring();
  }
  // A folder of this user's on the way would serve as a sticky one, as a shared one may.
  const bool shareable = onTheWay && openness != ItemOpenness::AnotherUsers;
  return refuse(Refusal::NotClosed, path_,
                opennessText(openness) + std::string(shareable ? kNotSticky : ""),
                opennessAdvice(openness, path_, shareable));
}

ucstring ClosedFolder::step(const std::string& name, bool superuserMayOwn, bool onTheWay,
                            int* hops, int makeMode) {
  if (name == "..") {
    // Up from the folder as the system found it; the root is its own parent.
    if (physical_ != "/") {
      int parent = -1;
      const OSErr result = openFolderAt(fd_, "..", &parent);
      if (result != noErr) return refuse(Refusal::NotOpened, path_, errorText(result), "");
      // The parent is opened relative to fd_, so fd_ may be closed only after that.
      close();
      fd_ = parent;
      physical_ = parentOf(physical_);
    }
    // Cutting the last item off path_ would go wrong after a link: where "/a/l" leads to "/b/c",
    // up is "/b", not "/a".
    path_ = physical_;
    if (!itemAccessAt(fd_, &access_)) return refuse(Refusal::NotOpened, path_, errorText(ioErr), "");
    return judgeHere(superuserMayOwn, onTheWay);
  }

  const std::string path = joined(path_, name);
  struct stat item {};
  OSErr result = itemStatusAt(fd_, name.c_str(), &item);
  // A folder that serves only through its sticky bit gets nothing made in it. The way of a link is
  // walked with -1, so a missing target is not made either.
  if (result == fnfErr && makeMode >= 0 && !guardPending_) {
    result = makeFolderAt(fd_, name.c_str(), static_cast<std::uint16_t>(makeMode));
    // Made meanwhile by someone else: what is there is judged as it is.
    if (result == noErr || result == dupFNErr) result = itemStatusAt(fd_, name.c_str(), &item);
  }
  // The check left open by judgeHere, made before the item is followed or entered. For a link it
  // is the link's own owner that counts.
  if (result == noErr && guardPending_ &&
      !folderGuardsItem(access_, item.st_uid, guardSuperuserMayOwn_)) {
    const ItemOpenness openness = itemOpenness(access_, guardSuperuserMayOwn_);
    return refuse(Refusal::NotClosed, path_,
                  opennessText(openness) + (", and " + path + kItemAnotherUsers),
                  opennessAdvice(openness, path_, false));
  }
  if (result == noErr && S_ISLNK(item.st_mode)) {
    // This folder keeps the link its owner's word: the way it names is judged from the root,
    // the last folder as this one would have been.
    if (++*hops > kMaximumLinks) return refuse(Refusal::NotOpened, path, errorText(paramErr), "");
    std::string target;
    result = readLinkAt(fd_, name.c_str(), &target);
    if (result != noErr) return refuse(Refusal::NotOpened, path, errorText(result), "");
    // In "/b/c" the target "../d" gives "/b/c/../d", which the walk then takes by way of "/b" to
    // "/b/d".
    const std::string way = target.front() == '/' ? target : joined(physical_, target);
    if (!walkFromRoot(way, superuserMayOwn, onTheWay, hops).empty()) return refuseLink(path);
    // The walk has replaced fd_, physical_, access_ and the pending guard with those of the
    // target; path_ alone goes back to the way through the link.
    path_ = path;
    return ucstring();
  }
  int folder = -1;
  if (result == noErr) result = openFolderAt(fd_, name.c_str(), &folder);
  if (result == dirNFErr) return refuse(Refusal::NotOpened, path, kNoFolder, kMoveAway);
  if (result != noErr) return refuse(Refusal::NotOpened, path, errorText(result), "");
  // The new folder was opened relative to fd_, so the old descriptor has to live until here. close
  // also drops the old folder's pending guard.
  close();
  fd_ = folder;
  path_ = path;
  physical_ = joined(physical_, name);
  if (!itemAccessAt(fd_, &access_)) return refuse(Refusal::NotOpened, path, errorText(ioErr), "");
  return judgeHere(superuserMayOwn, onTheWay);
}

ucstring ClosedFolder::followLinks(std::string* name, std::string* named) {
  for (int hops = 0;; ++hops) {
    struct stat info {};
    const std::string path = joined(path_, *name);
    // Any failure to look at the item ends the loop without a refusal, which leaves the error to
    // whatever the caller does with the name next.
    if (itemStatusAt(fd_, name->c_str(), &info) != noErr || !S_ISLNK(info.st_mode))
      return ucstring();
    std::string target;
    const OSErr result =
        hops < kMaximumLinks ? readLinkAt(fd_, name->c_str(), &target) : OSErr(paramErr);
    if (result != noErr) return refuse(Refusal::NotOpened, path, errorText(result), "");
    const std::string way = target.front() == '/' ? target : joined(physical_, target);
    const std::vector<std::string> steps = stepsOf(way);
    // A way that ends in ".." or has no items at all leads to a folder, and there would be no name
    // to hand back.
    if (steps.empty() || steps.back() == "..")
      return refuse(Refusal::NotOpened, path, "it is no File", kMoveAway);
    std::string holder;
    // "/b/c/../d" is split into the holder "/b/c/.." and the name "d".
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) holder += "/" + steps[i];
    *name = steps.back();
    if (named) *named = holder + "/" + *name;
    // The links on the way to the holder count on top of those followed so far, but in a copy, so
    // they do not use up the turns of this loop.
    int folderHops = hops;
    if (!walkFromRoot(holder.empty() ? "/" : holder, false, false, &folderHops).empty())
      return refuseLink(path);
    // Now that the walk is done, physical_ has the ".." resolved: "/b/c/../d" is told as "/b/d".
    if (named) *named = joined(physical_, *name);
  }
}

ClosedFolder ClosedFolder::duplicate() const {
  ClosedFolder copy;
  // F_DUPFD_CLOEXEC keeps the descriptor out of programs started by exec. If duplicating fails the
  // copy is not open, though it carries the same paths.
  copy.fd_ = fd_ >= 0 ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  copy.path_ = path_;
  copy.physical_ = physical_;
  copy.access_ = access_;
  copy.guardPending_ = guardPending_;
  copy.guardSuperuserMayOwn_ = guardSuperuserMayOwn_;
  copy.refusal_ = refusal_;
  copy.refusedPath_ = refusedPath_;
  copy.refusedWhy_ = refusedWhy_;
  return copy;
}
