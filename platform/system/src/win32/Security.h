#pragma once

#include <windows.h>

#include <memory>
#include <vector>

namespace platform::system::win32 {

// The user this process runs as (the user of its access token), and the
// owner its new files get: the same user, or the administrators' group for
// an elevated process.
class TUserSid {
 public:
  // Empty (Valid() false) when the token cannot be read.
  TUserSid();
  bool Valid() const { return !m_user.empty(); }
  PSID Get() const { return Valid() ? reinterpret_cast<const TOKEN_USER*>(m_user.data())->User.Sid : nullptr; }
  // True for the user and for the owner of the files it makes.
  bool Names(PSID sid) const;

 private:
  std::vector<unsigned char> m_user;
  std::vector<unsigned char> m_owner;
};

// A security descriptor whose access list is the user's alone: full access
// for the user, for the folder and everything made inside it, and nothing
// inherited from the parent. Null when it cannot be made.
struct LocalFreeDeleter {
  void operator()(void* memory) const { ::LocalFree(memory); }
};
using TOwnerOnlyDescriptor = std::unique_ptr<void, LocalFreeDeleter>;
TOwnerOnlyDescriptor OwnerOnlyDescriptor();

// True when the object the handle names belongs to the user of this
// process. The handle needs READ_CONTROL.
bool OwnedByUs(HANDLE handle);

}  // namespace platform::system::win32
