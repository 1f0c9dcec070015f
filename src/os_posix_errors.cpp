#include "os_posix_errors.h"

namespace os {

TError WindowsErrorCode(int Errno) {
  for (const TErrnoCode& Row : kErrnoCodes)
    if (Row.Errno == Errno) return Row.Code;
  return kErrnoBase + static_cast<TError>(Errno);
}

}  // namespace os
