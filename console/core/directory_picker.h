#pragma once
// The directory pickers' rules, for every front end: what they list (the accounts of the machine's
// domain, read off the window thread), the hint line, the type-ahead filter over the listing, and
// the check of the picked name.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/core/refusal.h"
#include "directory/directory.h"

namespace tessary {

struct PickerTexts {
  std::string caption;  // "Add user" / "Add group"
  std::string label;    // "Username : " / "Group name :"
};
PickerTexts fnPickerTexts(DirectoryClass kind);

inline constexpr const char* kNoDomainHint = "Dont found windows domain...";
inline constexpr const char* kLoadingHint = "Reading the directory...";

struct DirectoryListing {
  std::string domain;              // the domain's short name, trimmed; empty: no domain found
  std::vector<std::string> names;  // in the directory's order
  std::string error;               // why the listing failed (the names read before then stay)
};

// Lists the accounts of `kind` in the machine's domain as `directory` gives them. Never throws.
DirectoryListing fnListDirectory(Directory& directory, DirectoryClass kind);
// The same over the directory the machine's settings name (read anew at every call).
DirectoryListing fnListMachineDirectory(DirectoryClass kind);

// The hint line for a listing: found domain, no domain, or the failure.
struct PickerHint {
  bool warning = false;
  std::string text;
};
PickerHint fnPickerHint(const DirectoryListing& listing);

// Type-ahead over a listing: the names holding the typed text without regard to ASCII case, in
// the listing's order. A text that extends the previous one narrows the previous result only.
class TNameFilter {
 public:
  explicit TNameFilter(std::vector<std::string> names);

  const std::vector<std::uint32_t>& fnFilter(std::string_view text);
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<std::uint32_t>& Shown() const { return shown_; }

 private:
  std::vector<std::string> names_;
  std::vector<std::string> lowered_;
  std::string text_;
  std::vector<std::uint32_t> shown_;
};

inline constexpr const char* kShortNameText = "The length of user o group name is 3";
inline constexpr const char* kShortNameCaption = "Orlenta";

// The picked name trimmed and lower-cased, or the refusal when it has fewer than 3 characters.
std::variant<std::string, Refusal> fnCheckPickedName(std::string_view text);

}  // namespace tessary
