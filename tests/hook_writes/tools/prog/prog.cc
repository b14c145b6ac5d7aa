// A hook swapped around a call, by a saved value and by a second write.
void load(const char *path) {
  const FILE_FORMAT_READER standard = file_format_hooks.readers[2];
  file_format_hooks.readers[2] = read_own;
  read_file(path);
  file_format_hooks.readers[2] = standard;
}

void quiet_load(const char *path) {
  io_hooks.vprintf_hook = to_stderr;
  read_file(path);
  io_hooks.vprintf_hook = nullptr;
}
