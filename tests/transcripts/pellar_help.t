### pellar's help: of help (its text goes on with that of '?'), of a word
### that is no command (two blanks after "Sorry."), of utf8-mode (one piece,
### no empty line after it), of resolve (its "certain certain" kept).
$ printf 'help\nhelp lookp\nhelp utf8-mode\nhelp resolve\n' | @pellar@ -q
--- stdout
pellar> 'help <command>' explains what <command> does.
'help all' prints out all help messages..

'?' prints a list of available commands.

pellar> Sorry.  No help on that.
'help <command>' explains what <command> does.
'help all' prints out all help messages..

'?' prints a list of available commands.

pellar> 'utf8-mode' is an ON/OFF or toggled switch that indicates the expected
            character encoding format of text input. If utf8-mode is ON,
            text input to dovric should consist of  UTF-8 encoded Unicode
            characters If utf8-mode is OFF, the input should be in 
            ISO-8859-1 (= Latin 1) format. The default is ON.
pellar> 'resolve' is an on/off switch.  When it is ON, the compiler looks for
          and resolves certain certain types of conflicts between rules.
          Default is ON.

pellar> Bye!
