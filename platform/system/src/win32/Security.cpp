/*
 * Answers questions of file ownership in terms of the process's access token. TUserSid copies the
 * token's user and default owner into its own buffers; OwnerOnlyDescriptor turns the user's SID
 * into an access list, and OwnedByUs compares a file's owner with both SIDs. The token is read
 * anew on each call, and a failure comes back as null or false.
 */
#include "Security.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace platform::system::win32 {

namespace {

// The first call only learns the size and the second fills the buffer; an empty result means
// failure. The structure points at a SID inside the same buffer, so that SID lives no longer than
// the vector.
std::vector<unsigned char> TokenPart(HANDLE token, TOKEN_INFORMATION_CLASS part) {
  DWORD size = 0;
  ::GetTokenInformation(token, part, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, part, buffer.data(), size, &size)) buffer.clear();
  return buffer;
}

}  // namespace

TUserSid::TUserSid() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
  m_user = TokenPart(token, TokenUser);
  m_owner = TokenPart(token, TokenOwner);
  ::CloseHandle(token);
}

bool TUserSid::Names(PSID sid) const {
  if (sid == nullptr || !Valid()) return false;
  if (::EqualSid(sid, Get())) return true;
  return !m_owner.empty() && ::EqualSid(sid, reinterpret_cast<const TOKEN_OWNER*>(m_owner.data())->Owner);
}

TOwnerOnlyDescriptor OwnerOnlyDescriptor() {
  const TUserSid user;
  if (!user.Valid()) return nullptr;
  wchar_t* sidText = nullptr;
  if (!::ConvertSidToStringSidW(user.Get(), &sidText)) return nullptr;
  // "P": protected, so the parent's entries are not inherited; one entry:
  // full access for the user, passed on to files and folders inside.
  const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sidText) + L")";
  ::LocalFree(sidText);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return nullptr;
  return TOwnerOnlyDescriptor(descriptor);
}

bool OwnedByUs(HANDLE handle) {
  const TUserSid user;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!user.Valid() || ::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                         nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  // The owner SID lies inside the descriptor, so it is compared before the descriptor is freed.
  const bool ours = user.Names(owner);
  ::LocalFree(descriptor);
  return ours;
}

}  // namespace platform::system::win32
