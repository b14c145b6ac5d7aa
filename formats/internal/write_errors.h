// The cause of a failed output call, as the call itself reported it:
// errno is cleared before the call and read after it, so that a call that
// fails without setting errno gives no cause rather than an earlier one.
#ifndef VANTLE_FORMATS_INTERNAL_WRITE_ERRORS_H
#define VANTLE_FORMATS_INTERNAL_WRITE_ERRORS_H

#include <cerrno>

namespace vantle {

// Runs call (0 on success); on failure stores its errno (0: none) in
// *cause and gives false.
template <typename Call>
bool call_succeeds(Call call, int *cause) {
  errno = 0;
  if (call() == 0) return true;
  *cause = errno;
  return false;
}

}  // namespace vantle

#endif
