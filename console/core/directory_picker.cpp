/*
 * Supplies what a user or group picker shows and accepts. A listing call gathers the domain and
 * its account names, turning exceptions into the listing's error text, and fnPickerHint makes the
 * hint line from that result. TNameFilter then narrows the names as the user types, and
 * fnCheckPickedName normalises the final choice or refuses it.
 */
#include "console/core/directory_picker.h"

#include <exception>
#include <numeric>

#include "directory/ntads2.h"
#include "text/text_rules.h"

namespace tessary {

PickerTexts fnPickerTexts(DirectoryClass kind) {
  if (kind == DirectoryClass::User) return {"Add user", "Username : "};
  return {"Add group", "Group name :"};
}

DirectoryListing fnListDirectory(Directory& directory, DirectoryClass kind) {
  DirectoryListing listing;
  try {
    fnInitDirectoryThread();
    const TNTADS2 facts(directory);
    // Stored before the names are requested, so the domain is kept when listing them fails.
    listing.domain = fnTrim(facts.Info.SDomain);
    if (listing.domain.empty()) return listing;
    listing.names = directory.ListDomainObjects(listing.domain, kind);
  } catch (const std::exception& error) {
    listing.error = error.what();
  }
  return listing;
}

// The catch here is for opening the directory; fnListDirectory handles its own failures.
DirectoryListing fnListMachineDirectory(DirectoryClass kind) {
  try {
    const std::unique_ptr<Directory> directory = fnOpenMachineDirectory();
    return fnListDirectory(*directory, kind);
  } catch (const std::exception& error) {
    DirectoryListing listing;
    listing.error = error.what();
    return listing;
  }
}

PickerHint fnPickerHint(const DirectoryListing& listing) {
  // The error goes first: a failure before the domain was read also leaves the domain empty and
  // would otherwise show as "no domain".
  if (!listing.error.empty()) return {true, listing.error};
  if (listing.domain.empty()) return {true, kNoDomainHint};
  return {false, "Windows domain " + listing.domain + " found..."};
}

TNameFilter::TNameFilter(std::vector<std::string> names) : names_(std::move(names)) {
  lowered_.reserve(names_.size());
  for (const std::string& name : names_) lowered_.push_back(fnLowerAscii(name));
  shown_.resize(names_.size());
  std::iota(shown_.begin(), shown_.end(), 0U);
}

// Typing "an" and then "ann" searches only the names left by "an"; going back to "a" starts again
// from all of them. The returned reference is to shown_, so the next call changes its contents.
const std::vector<std::uint32_t>& TNameFilter::fnFilter(std::string_view text) {
  const std::string wanted = fnLowerAscii(text);
  if (!wanted.starts_with(text_)) {  // wider than before: start from every name again
    shown_.resize(names_.size());
    std::iota(shown_.begin(), shown_.end(), 0U);
  }
  std::erase_if(shown_, [&](std::uint32_t index) { return lowered_[index].find(wanted) == std::string::npos; });
  text_ = wanted;
  return shown_;
}

std::variant<std::string, Refusal> fnCheckPickedName(std::string_view text) {
  std::string name = fnLowerAscii(fnTrim(text));
  // Measured after trimming: " ab " counts 2 and is refused.
  if (name.size() < 3) return Refusal{kShortNameCaption, kShortNameText};
  return name;
}

}  // namespace tessary
