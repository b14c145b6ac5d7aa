### kelvo's command line: options, usage, help, version, banner and the
### exit status. "ln -s" gives the program the name it prints.
### -v alone prints the version line and ends with status 1.
$ ln -s @kelvo@ kelvo && ./kelvo -v
--- stdout
./kelvo-2.15.7 (libvantle-2.25.11) (svn 34269)
--- status 1
### With other options it prints the line and starts (not verbose: no
### "bye.").
$ ln -s @kelvo@ kelvo && ./kelvo -q -v
--- stdout
./kelvo-2.15.7 (libvantle-2.25.11) (svn 34269)
### -h, an unknown option and -e without its command print the usage line.
$ ln -s @kelvo@ kelvo && ./kelvo -h
--- stderr
usage: ./kelvo [-utf8|-latin1] [-e "command"] [-f scriptfile] [-flush] [-h] [-help] [-l startscript] [-pipe] [-s binaryfile] [-stop] [-q] [-v]
--- status 1
$ ln -s @kelvo@ kelvo && ./kelvo -stop-not
--- stderr
usage: ./kelvo [-utf8|-latin1] [-e "command"] [-f scriptfile] [-flush] [-h] [-help] [-l startscript] [-pipe] [-s binaryfile] [-stop] [-q] [-v]
--- status 1
$ ln -s @kelvo@ kelvo && ./kelvo -q -e
--- stderr
usage: ./kelvo [-utf8|-latin1] [-e "command"] [-f scriptfile] [-flush] [-h] [-help] [-l startscript] [-pipe] [-s binaryfile] [-stop] [-q] [-v]
--- status 1
### -help prints the option list.
$ @kelvo@ -help
--- stdout

KELVO COMMAND-LINE OPTIONS:
-------------------------
-e "command"	execute the command before starting the application.
		If more than one '-e' option is specified, the commands
		are executed in the specified order. For example:
		'kelvo -e "load foo" -e "reverse net" -e "save file"'
		After the commands have been executed, kelvo starts in
		the interactive mode unless the option '-stop' follows.
-f scriptfile	execute the commands in 'scriptfile' and exit.
-flush		show output immediately without waiting for a carriage
		return.
-h		print a cryptic 'usage' message and exit.
-help		print this help message and exit.
-l startscript	execute the commands in 'startscript' and start kelvo
		in the interactive mode.
-pipe		execute without prompting for commands.
-q		operate quietly. Don't print unnecessary messages.
-s binaryfile	load 'binaryfile' and start kelvo in the interactive mode
		The file must have been created with the 'save' command.
-stop		stop kelvo without entering into the interactive mode.
		Any option following '-stop' is ignored.
-v		print kelvo version number and exit.
--- status 1
### -stop runs nothing; what follows it is ignored.
$ @kelvo@ -stop -nonsense
$ @kelvo@ iso-8859-1 -stop
$ @kelvo@ -Latin-1 -UTF8 -pipe -flush -M -Iinclude -stop
### A -f script that is missing or binary ends with status 1.
$ @kelvo@ -f missing.script
--- stderr

*** Warning: 'missing.script' cannot be opened. ***
--- status 1
$ printf 'ab\0\0\0\0' > bin.script && @kelvo@ -f bin.script
--- stderr

*** ERROR: 'bin.script' appears to be a binary file. ***
--- status 1
$ printf '\001print net\n' > ctl.script && @kelvo@ -f ctl.script
--- stderr

*** Warning: The file ctl.script is probably in a binary format. ***
--- status 1
### A script runs (a byte-order mark is read over), then "bye.".
$ printf '\357\273\277echo x\n# note\nquit\nnever read\n' > s.script && @kelvo@ -f s.script
--- stdout
x
bye.
### A script's lines are read whole wherever the input's blocks end: 1,500
### short lines, then one longer than the scanner's buffer, from a file
### and from a pipe.
$ awk 'BEGIN { for (i = 1; i <= 1500; i++) print "echo " i; s = ""; for (i = 0; i < 2000; i++) s = s "0123456789"; print "echo " s; print "echo end" }' > s.script && sed 's/^echo //' s.script > want.txt && @kelvo@ -q -f s.script | cmp - want.txt && cat s.script | @kelvo@ -q | cmp - want.txt && echo same
--- stdout
same
### Piped input: no banner and no prompt.
$ @kelvo@
--- stdin
echo x
--- stdout
x
bye.
$ @kelvo@ -q
--- stdin
echo x
--- stdout
x
### After -e, kelvo is interactive even on a pipe: banner, prompt, the end
### of input echoed as a line end and the question (answered yes by the
### end of input); "-e quit -stop" ends at once.
$ @kelvo@ -e quit -stop
$ @kelvo@ -e 'show verbose;quit'
--- stdout
variable verbose = ON
kelvo 2.15.7 (core 2.25.11)
Copyright © <YEAR> by Quorvane.
kelvo[0]: 
Do you really want to exit?

bye.
### The banner's sign is two bytes in UTF-8 and one after -latin1.
$ @kelvo@ -e quit | sed -n 2p | cut -b11-12 | od -An -tx1
--- stdout
 c2 a9 0a
$ @kelvo@ -latin1 -e quit | sed -n 2p | cut -b11-12 | od -An -tx1
--- stdout
 a9 20 0a
