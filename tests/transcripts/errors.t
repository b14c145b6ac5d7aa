### How an error is delivered and whether it ends the process: quit-on-fail
### x interactive x error hook.
$ @error_probe@ quit-on-fail=off interactive=on hook=off error
--- stdout
after error: error_flag=0
--- stderr

*** ERROR: Something failed: 42 ***
$ @error_probe@ quit-on-fail=off interactive=off hook=off error
--- stdout
after error: error_flag=0
--- stderr

*** ERROR: Something failed: 42 ***
$ @error_probe@ quit-on-fail=on interactive=on hook=off error
--- stdout
after error: error_flag=1
--- stderr

*** ERROR: Something failed: 42 ***
$ @error_probe@ quit-on-fail=on interactive=off hook=off error
--- stderr

*** ERROR: Something failed: 42 ***
--- status 1
$ @error_probe@ quit-on-fail=off interactive=on hook=on error
--- stdout
after error: error_flag=0
--- stderr
hook: [Something failed: 42] [] 0
$ @error_probe@ quit-on-fail=off interactive=off hook=on error
--- stdout
after error: error_flag=0
--- stderr
hook: [Something failed: 42] [] 0
$ @error_probe@ quit-on-fail=on interactive=on hook=on error
--- stdout
after error: error_flag=0
--- stderr
hook: [Something failed: 42] [] 0
$ @error_probe@ quit-on-fail=on interactive=off hook=on error
--- stderr
hook: [Something failed: 42] [] 0
--- status 1
### Warnings never raise the flag nor end the process.
$ @error_probe@ quit-on-fail=on interactive=off warning hook=on warning
--- stdout
after warning: error_flag=0
after warning: error_flag=0
--- stderr

*** Warning: Something looks odd: x ***
hook: [Something looks odd: x] [] 0
### Exhausted memory ends the process whatever the settings.
$ @error_probe@ quit-on-fail=off interactive=on oom
--- stderr

*** ERROR: Out of memory: PROBE_ALLOC ***
--- status 1
$ @error_probe@ prog-alert prog-error
--- stdout
after prog-alert: error_flag=0
--- stderr

Programmer alert in probe :
  state 8 is odd

PROGRAMMING ERROR in probe :
  state 7 is impossible

  ---- Please report ----

--- status 1
### A message assembled in pieces reaches the hook as one text.
$ @error_probe@ quit-on-fail=off hook=on multipart multipart
--- stdout
after multipart: error_flag=0
after multipart: error_flag=0
--- stderr
hook: [first piece, second piece] [] 0
hook: [first piece, second piece] [] 0
$ @error_probe@ bad-encoding
--- stdout
after bad-encoding: error_flag=1
--- stderr

*** ERROR: Character encoding code 'd' is not valid.
Only 2 (UTF-8) and 1 (ISO-8859-1) are currently supported ***
