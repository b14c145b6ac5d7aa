# Which headers are private: kept out of the installed tree, and included
# by no program or library of lib/ but their own folder's. A header is
# private by its place alone, matched by one of these patterns (paths
# relative to the source root); a header that moves out of an internal/
# directory or drops the suffix is public without further ado. The
# installation (install.cmake) and the layering test
# (tests/check_layering.cmake) both read this rule.
set(VANTLE_PRIVATE_HEADER_PATTERNS
  "/internal/"                  # helpers shared inside a layer or a folder
  "_internal\\.h$"              # one module's inner parts
  "^platform/")                 # the POSIX layer, not exported
