/*
 * Answers directory questions through ADSI. Small owner classes release COM pointers, strings and
 * variants, also when an exception passes, and Check turns a failed HRESULT into an
 * EDirectoryError. A domain listing walks the domain's WinNT container through a class filter, a
 * user's groups come from the enumerator of the user object, and the domain facts come from the
 * ADSystemInfo object. The calling thread must have COM initialised, which fnInitDirectoryThread
 * does.
 */
#include "directory/adsi_directory.h"

// clang-format off
#include <windows.h>
#include <ole2.h>
#include <activeds.h>
#include <adshlp.h>
#include <iads.h>
// clang-format on

#include <memory>

#include "directory/ntads2.h"
#include "system/wide_text_win32.h"

namespace tessary {
namespace {

// Owns one COM interface pointer.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (pointer_) pointer_->Release();
  }
  // A copy would release the same reference twice.
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For calls that hand out a reference. The pointer must still be null, because a reference
  // already held would be overwritten without its Release.
  Interface** out() { return &pointer_; }
  void** out_any() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

// Owns one BSTR.
class Bstr {
 public:
  Bstr() = default;
  // SysFreeString accepts null, so an unfilled Bstr needs no test.
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR* out() { return &text_; }
  // The length comes from the BSTR itself, not from a search for a terminating zero; a null BSTR
  // is an empty text.
  std::string Utf8() const { return text_ ? fnUtf8FromWide(std::wstring_view(text_, SysStringLen(text_))) : ""; }

 private:
  BSTR text_ = nullptr;
};

// Clears the VARIANT it guards.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  VARIANT* get() { return &value_; }
  // Empties the value for another use; a cleared VARIANT may be cleared again by the destructor.
  void Clear() { VariantClear(&value_); }

 private:
  VARIANT value_;
};

// Only failure codes throw. S_FALSE is a success code and passes, which the enumeration loops rely
// on at their end.
void Check(HRESULT result) {
  if (FAILED(result)) throw EDirectoryError(fnSystemErrorText(static_cast<unsigned long>(result)));
}

// Slashes separate the parts of a WinNT path and a comma introduces a class name, so a name
// holding one could address a different object. The explicit length 4 makes the zero character
// part of the set.
bool CanBeAccountName(std::string_view name) { return name.find_first_of(std::string_view("/\\,\0", 4)) == name.npos; }

// Reads one text fact of ADSystemInfo into `field`.
void ReadFact(IADsADSystemInfo& system_info, HRESULT (STDMETHODCALLTYPE IADsADSystemInfo::*read)(BSTR*),
              std::string& field) {
  Bstr value;
  Check((system_info.*read)(value.out()));
  field = value.Utf8();
}

}  // namespace

// Calls `visit` for each element that offers IADs and skips the others. The object is released
// after the call, so a visitor that keeps it must add its own reference. An exception from `visit`
// ends the walk, and the enumerator is still freed.
void VisitContainerObjects(IADsContainer& container, const std::function<void(IADs&)>& visit) {
  IEnumVARIANT* raw_enumerator = nullptr;
  Check(ADsBuildEnumerator(&container, &raw_enumerator));
  struct EnumeratorFree {
    void operator()(IEnumVARIANT* enumerator) const { ADsFreeEnumerator(enumerator); }
  };
  // An enumerator from ADsBuildEnumerator is given back with ADsFreeEnumerator, hence the deleter
  // instead of ComPtr.
  const std::unique_ptr<IEnumVARIANT, EnumeratorFree> enumerator(raw_enumerator);
  for (;;) {
    // Declared inside the loop, so every element is cleared before the next is fetched.
    Variant element;
    ULONG fetched = 0;
    Check(ADsEnumerateNext(enumerator.get(), 1, element.get(), &fetched));
    if (fetched == 0) return;
    if (element.get()->vt != VT_DISPATCH || element.get()->pdispVal == nullptr) continue;
    ComPtr<IADs> object;
    if (FAILED(element.get()->pdispVal->QueryInterface(IID_IADs, object.out_any()))) continue;
    visit(*object.get());
  }
}

// Unlike ListUserGroups, this throws when the domain cannot be opened, so an empty result means
// that no object of the class was found.
std::vector<std::string> AdsiDirectory::ListDomainObjects(std::string_view domain, DirectoryClass object_class) {
  ComPtr<IADsContainer> container;
  const std::wstring path = L"WinNT://" + fnWideFromUtf8(domain);
  Check(ADsGetObject(path.c_str(), IID_IADsContainer, container.out_any()));

  // ADsBuildVarArrayStr takes pointers to writable text, so the class names are arrays and not
  // literals.
  wchar_t user_class[] = L"user";
  wchar_t group_class[] = L"group";
  LPWSTR filter_classes[] = {object_class == DirectoryClass::User ? user_class : group_class};
  Variant filter;
  Check(ADsBuildVarArrayStr(filter_classes, 1, filter.get()));
  // The filter must be set before the enumerator is built for it to limit the walk to the one
  // class.
  Check(container->put_Filter(*filter.get()));

  std::vector<std::string> names;
  VisitContainerObjects(*container.get(), [&](IADs& object) {
    Bstr name;
    Check(object.get_Name(name.out()));
    names.push_back(name.Utf8());
  });
  return names;
}

std::vector<std::string> AdsiDirectory::ListUserGroups(std::string_view domain, std::string_view user_name) {
  // Such a name is answered like an unknown user, before a path is built from it.
  if (!CanBeAccountName(domain) || !CanBeAccountName(user_name)) return {};
  ComPtr<IADsUser> user;
  const std::wstring path = L"WinNT://" + fnWideFromUtf8(domain) + L"/" + fnWideFromUtf8(user_name);
  ADsGetObject(path.c_str(), IID_IADsUser, user.out_any());  // no user object: no groups, no error
  if (!user) return {};

  ComPtr<IADsMembers> members;
  Check(user->Groups(members.out()));
  ComPtr<IUnknown> unknown;
  Check(members->get__NewEnum(unknown.out()));
  ComPtr<IEnumVARIANT> enumerator;
  Check(unknown->QueryInterface(IID_IEnumVARIANT, enumerator.out_any()));

  std::vector<std::string> names;
  Variant element;
  ULONG fetched = 0;
  // S_FALSE with nothing fetched ends the listing; a failure is an error, not a shorter list.
  for (;;) {
    Check(enumerator->Next(1, element.get(), &fetched));
    if (fetched == 0) break;
    // Stricter than VisitContainerObjects, which skips such an element: here the list would
    // silently lack a group.
    if (element.get()->vt != VT_DISPATCH || element.get()->pdispVal == nullptr) {
      throw EDirectoryError("A member of the user's groups is not a directory object");
    }
    ComPtr<IADsGroup> group;
    Check(element.get()->pdispVal->QueryInterface(IID_IADsGroup, group.out_any()));
    Bstr name;
    // A group whose name cannot be read is left out; the rest of the list stands.
    if (SUCCEEDED(group->get_Name(name.out()))) names.push_back(name.Utf8());
    // The same VARIANT serves every round. Next overwrites it without releasing its content, so
    // the reference must be dropped here.
    element.Clear();
  }
  return names;
}

// Fills `info` one fact at a time. The first fact that cannot be read throws, and the fields set
// before it keep their new values.
void AdsiDirectory::ReadDomainInfo(tInfo& info) {
  ComPtr<IADsADSystemInfo> system_info;
  Check(CoCreateInstance(CLSID_ADSystemInfo, nullptr, CLSCTX_INPROC_SERVER, IID_IADsADSystemInfo,
                         system_info.out_any()));
  IADsADSystemInfo& facts = *system_info.get();
  ReadFact(facts, &IADsADSystemInfo::get_PDCRoleOwner, info.PDCEmulator);
  ReadFact(facts, &IADsADSystemInfo::get_SchemaRoleOwner, info.Schema);
  std::string domain_dns;
  ReadFact(facts, &IADsADSystemInfo::get_DomainDNSName, domain_dns);
  // The two DNS names go through CorrectDomain before they are stored; the short name is stored as
  // read.
  info.Domain = TNTADS2::CorrectDomain(domain_dns);
  ReadFact(facts, &IADsADSystemInfo::get_DomainShortName, info.SDomain);
  ReadFact(facts, &IADsADSystemInfo::get_UserName, info.Username);
  ReadFact(facts, &IADsADSystemInfo::get_ComputerName, info.Machine);
  ReadFact(facts, &IADsADSystemInfo::get_SiteName, info.Site);
  std::string forest_dns;
  ReadFact(facts, &IADsADSystemInfo::get_ForestDNSName, forest_dns);
  info.Forest = TNTADS2::CorrectDomain(forest_dns);
  VARIANT_BOOL native = VARIANT_FALSE;
  Check(facts.get_IsNativeMode(&native));
  // VARIANT_TRUE is -1, so the value is compared with VARIANT_FALSE and not with 1.
  info.Native = native != VARIANT_FALSE;
}

}  // namespace tessary
