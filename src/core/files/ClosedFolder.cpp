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

std::string errorText(OSErr error) {
  return "MacError: " + ucstringToUTF8String(RyxFileRef::ucstringFromMacError(error));
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The items of an absolute path, with "." left out and ".." taking the item before away.
std::vector<std::string> itemsOf(const std::string& path) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string item = path.substr(start, end - start);
    if (item == "..") {
      if (!items.empty()) items.pop_back();
    } else if (!item.empty() && item != ".") {
      items.push_back(item);
    }
    start = end + 1;
  }
  return items;
}

}  // namespace

namespace {

// Why the item is not closed to others and what to do, or nothing when it is.
struct Verdict {
  std::string why;
  std::string fix;
};

Verdict judge(const struct stat& info, const std::string& path, bool superuserMayOwn) {
  const std::string fix = "chmod go-w " + shellWord(path) + ", or move it away";
  switch (statOpenness(info, superuserMayOwn)) {
    case ItemOpenness::Closed: return {};
    case ItemOpenness::AnotherUsers: return {"it belongs to another User", "move it away"};
    case ItemOpenness::OthersMayWrite: return {"others may change what is in it", fix};
    case ItemOpenness::GroupMayWrite: return {"other members of its Group may change what is in it", fix};
  }
  return {};
}

}  // namespace

std::string closedToOthersAdvice(const struct stat& info, const std::string& path,
                                 bool superuserMayOwn) {
  const Verdict verdict = judge(info, path, superuserMayOwn);
  return verdict.why.empty() ? std::string() : verdict.why + ": " + verdict.fix;
}

ClosedFolder::ClosedFolder(ClosedFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)),
      refusal_(other.refusal_) {}

ClosedFolder& ClosedFolder::operator=(ClosedFolder&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    refusal_ = other.refusal_;
  }
  return *this;
}

ClosedFolder::~ClosedFolder() { close(); }

void ClosedFolder::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

ucstring ClosedFolder::refuse(Refusal kind, const std::string& path, const std::string& why,
                              const std::string& fix) {
  close();
  refusal_ = kind;
  refusedPath_ = path;
  refusedWhy_ = why;
  return ucstringFromUTF8String(path + "; " + why + (fix.empty() ? "" : ": " + fix));
}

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
  struct stat info {};
  if (fstat(fd_, &info) != 0) return refuse(Refusal::NotOpened, path, errorText(ioErr), "");
  const Verdict verdict = judge(info, path, superuserMayOwn);
  if (!verdict.why.empty()) return refuse(Refusal::NotClosed, path, verdict.why, verdict.fix);
  return ucstring();
}

ucstring ClosedFolder::openFromRoot(const std::string& path) {
  int hops = 0;
  return walkFromRoot(path, &hops);
}

ucstring ClosedFolder::walkFromRoot(const std::string& path, int* hops) {
  const std::vector<std::string> items = itemsOf(path);
  ucstring refusal = openFrom("/", true);
  for (std::size_t i = 0; refusal.empty() && i < items.size(); ++i)
    refusal = enterJudged(items[i], i + 1 < items.size(), hops);
  if (refusal.empty() && items.empty()) {
    // The root itself as the last folder: it has to be this user's.
    struct stat info {};
    if (fstat(fd_, &info) == 0 && info.st_uid != geteuid())
      return refuse(Refusal::NotClosed, "/", "it belongs to another User", kMoveAway);
  }
  return refusal;
}

ucstring ClosedFolder::enter(const ucstring& name) {
  int hops = 0;
  if (!isOpen()) return refuse(Refusal::NotOpened, path_, errorText(paramErr), "");
  return enterJudged(ucstringToUTF8String(name), false, &hops);
}

ucstring ClosedFolder::enterJudged(const std::string& name, bool superuserMayOwn, int* hops) {
  const std::string path = joined(path_, name);
  struct stat info {};
  OSErr result = itemStatusAt(fd_, name.c_str(), &info);
  if (result == noErr && S_ISLNK(info.st_mode)) {
    // This folder is closed to others, so the link is its owner's word: the way it names is
    // judged from the root, the last folder as this one would have been.
    if (++*hops > kMaximumLinks) return refuse(Refusal::NotOpened, path, errorText(paramErr), "");
    std::string target;
    result = readLinkAt(fd_, name.c_str(), &target);
    if (result != noErr) return refuse(Refusal::NotOpened, path, errorText(result), "");
    if (target.front() != '/') target = joined(path_, target);
    const std::vector<std::string> items = itemsOf(target);
    ucstring refusal = openFrom("/", true);
    for (std::size_t i = 0; refusal.empty() && i < items.size(); ++i)
      refusal = enterJudged(items[i], i + 1 < items.size() || superuserMayOwn, hops);
    if (!refusal.empty()) return refuseLink(path);
    path_ = path;
    return refusal;
  }
  int folder = -1;
  if (result == noErr) result = openFolderAt(fd_, name.c_str(), &folder);
  if (result == dirNFErr) return refuse(Refusal::NotOpened, path, kNoFolder, kMoveAway);
  if (result != noErr) return refuse(Refusal::NotOpened, path, errorText(result), "");
  close();
  fd_ = folder;
  path_ = path;
  if (fstat(fd_, &info) != 0) return refuse(Refusal::NotOpened, path, errorText(ioErr), "");
  const Verdict verdict = judge(info, path, superuserMayOwn);
  if (!verdict.why.empty()) return refuse(Refusal::NotClosed, path, verdict.why, verdict.fix);
  return ucstring();
}

ucstring ClosedFolder::followLinks(std::string* name, std::string* named) {
  for (int hops = 0;; ++hops) {
    struct stat info {};
    const std::string path = joined(path_, *name);
    if (itemStatusAt(fd_, name->c_str(), &info) != noErr || !S_ISLNK(info.st_mode))
      return ucstring();
    std::string target;
    const OSErr result =
        hops < kMaximumLinks ? readLinkAt(fd_, name->c_str(), &target) : OSErr(paramErr);
    if (result != noErr) return refuse(Refusal::NotOpened, path, errorText(result), "");
    if (target.front() != '/') target = joined(path_, target);
    const std::vector<std::string> items = itemsOf(target);
    if (items.empty()) return refuse(Refusal::NotOpened, path, "it is no File", kMoveAway);
    std::string holder;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) holder += "/" + items[i];
    if (named) *named = holder + "/" + items.back();
    *name = items.back();
    int folderHops = hops;
    if (!walkFromRoot(holder.empty() ? "/" : holder, &folderHops).empty()) return refuseLink(path);
  }
}

ClosedFolder ClosedFolder::duplicate() const {
  ClosedFolder copy;
  copy.fd_ = fd_ >= 0 ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  copy.path_ = path_;
  return copy;
}
