// Host folders as listed: each folder's entries read once and kept (a
// cache bounded in bytes), the folders listed last kept open so that what
// is in them is opened relative to them, and the entry a DOS name component
// names in a listed folder by the four rules of name matching.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dos {

// A folder's entries as the host listed them. A folder of a hundred
// thousand names is held in a few megabytes: the names one after another in
// one text, and the entries in one hash table over them.
struct ListedEntry {
  std::uint32_t at = 0;       // the host's name: `length` bytes of `names` from `at`
  std::uint16_t length = 0;   // (a host name has at most 255 bytes)
  signed char isFolder = -1;  // learnt at the first path through it; -1 unknown
  bool isRegular = false;     // the listing said it is a regular file
};
// A listing is shared: the cache holds it while the folder is unchanged,
// and a folder listing opened from it (a directory search) holds the same
// one, as it stood when it was opened, until it is closed.
struct Listing {
  std::string folder;  // the host folder listed
  bool listable = false;
  // Not 0 when the host failed while listing it (57): the entries are not
  // all there, and nothing may be concluded from their absence.
  int failure = 0;
  std::string names;
  // A folder of few entries holds them in the order the host returned them
  // and is searched through. A bigger one holds them as an open-addressed
  // hash table keyed by the name with every ASCII letter folded (names
  // equal by any of the four rules are equal so), its host order in
  // `order`: a look-up reads a byte of `tags` for each slot it passes and
  // touches an entry, and then its name, only where the byte matches.
  std::vector<ListedEntry> entries;
  std::vector<std::uint8_t> tags;    // empty, or one a slot (0: empty slot), a power of two long
  std::vector<std::uint32_t> order;  // the slots of the entries in the host's order
  std::size_t bytes = 0;    // what the listing holds, for the cache's bound
  std::size_t key = 0;      // the hash of `folder` the cache keeps it by
  // Its place in the cache's order of use; both null once it is let go.
  Listing* newer = nullptr;
  Listing* older = nullptr;
  std::string_view Host(const ListedEntry& e) const { return std::string_view(names).substr(e.at, e.length); }
  // The entries in the host's order.
  std::size_t Count() const { return tags.empty() ? entries.size() : order.size(); }
  const ListedEntry& At(std::size_t i) const { return tags.empty() ? entries[i] : entries[order[i]]; }
};

class HostFolders {
 public:
  HostFolders() { listings_.reserve(kMaxListings + 1); }
  ~HostFolders();
  HostFolders(const HostFolders&) = delete;
  HostFolders& operator=(const HostFolders&) = delete;

  // Forgets every listing and closes the folders kept open.
  void Reset();
  // The folder's listing, read now unless it is still kept; a folder that
  // cannot be listed has one that is not `listable`. The reference holds
  // until the folder is let go or the cache is full; a listing opened from
  // it keeps it by SharedListingOf.
  Listing& ListingOf(const std::string& folder);
  std::shared_ptr<const Listing> SharedListingOf(const std::string& folder);
  // The folder's descriptor while it is one of those kept open, else -1.
  int OpenFolderOf(std::string_view folder) const;
  // Lets the folder's listing go: its entries changed.
  void LetGo(const std::string& folder);
  // The entry a component names in a listed folder, by the four rules in
  // turn, or nullptr.
  static ListedEntry* FindEntry(Listing& l, const std::string& component);
 private:
  static constexpr std::size_t kIndexedListing = 4;
  // At most this room is taken ahead of a big folder's listing; a bigger
  // one grows as it is read.
  static constexpr std::size_t kMostReserved = 1 << 20;         // entries
  static constexpr std::size_t kMostReservedBytes = 32 << 20;   // of names
  // The cache of folder listings holds at most kListingBytes in at most
  // kMaxListings folders, the kKeptListings folders used last always kept
  // whatever their size; the folders used longest ago go first. A run that
  // passes a whole drive keeps the folders it is in and near, and a
  // catalogue of many names in one folder lists it once. Few listings stay
  // in the processor's cache: the listings of thousands of small folders
  // passed long ago would be touched again only to be let go.
  static constexpr std::size_t kListingBytes = 4 << 20;
  static constexpr std::size_t kMaxListings = 256;
  static constexpr std::size_t kKeptListings = 8;
  // The folders listed last stay open, at most kOpenFolders of them.
  static constexpr std::size_t kOpenFolders = 8;
  struct OpenFolder {
    std::string path;
    int fd = -1;
  };

  void Read(Listing& l);
  void Unlink(Listing& l);
  void PutFirst(Listing& l);
  void LetGo(Listing& l);
  void KeepFolderOpen(const std::string& folder, int fd);
  void CloseFolders();
  int OpenHostFolder(const std::string& folder) const;

  // Keyed by each listing's own `folder`, with its hash worked out once.
  struct FolderKey {
    std::string_view folder;
    std::size_t hash;
    bool operator==(const FolderKey& other) const { return hash == other.hash && folder == other.folder; }
  };
  struct KeyHash {
    std::size_t operator()(const FolderKey& key) const noexcept { return key.hash; }
  };
  static FolderKey KeyOf(std::string_view folder) { return {folder, std::hash<std::string_view>{}(folder)}; }
  std::unordered_map<FolderKey, std::shared_ptr<Listing>, KeyHash> listings_;
  // A listing let go, kept for its room while it is small.
  static constexpr std::size_t kSpareBytes = 16 * 1024;
  std::shared_ptr<Listing> spare_;
  Listing* newest_ = nullptr;  // the order of use, the one used last first
  Listing* oldest_ = nullptr;
  std::size_t listingBytes_ = 0;
  OpenFolder openFolders_[kOpenFolders];  // a ring: nextOpen_ is the one kept open longest
  std::size_t nextOpen_ = 0;
};

}  // namespace dos
