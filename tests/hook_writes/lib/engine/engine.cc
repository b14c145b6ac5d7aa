// Set once at start-up, read and compared later: nothing to name.
void start(void) {
  io_hooks.vprintf_hook = quiet;
  file_format_hooks.readers[2] = read_arcs;
}

int peek(FILE *file) {
  if (io_hooks.fgetc_hook == fgetc) return fgetc(file);
  return io_hooks.fgetc_hook != nullptr ? io_hooks.fgetc_hook(file) : EOF;
}
