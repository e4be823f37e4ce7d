# Writes the manual page of one of the station's programs from its own usage text, gzipped
# as Debian wants it. Run with cmake -P and
#   PROGRAM  the built executable        NAME     its installed name (mivora, mivora-cli)
#   VERSION  the station's version       OUTPUT   <folder>/NAME.1.gz, the file to write
# The usage text is what the program prints: mivora --help (standard output, without a
# display), mivora-cli without arguments (standard error, exit code 2).
cmake_minimum_required(VERSION 3.25)

if(NAME STREQUAL "mivora")
  set(summary "operator station of a three-axis CNC mill")
  set(description "Loads G-code programs, shows them in 3D and drives the mill through its motion controller, the KPX unit, on a serial line. The window is meant for a touch screen; its texts are Czech.")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE usage RESULT_VARIABLE code)
  set(usage_head "^Usage: [^ ]*mivora ")
elseif(NAME STREQUAL "mivora-cli")
  set(summary "headless front end of the Mivora CNC operator station")
  set(description "Runs every function of the station without a window: checks the program folder, connects to the KPX unit, loads NC programs, references the machine, measures tools and runs programs. Ending it with Ctrl-C, SIGTERM, SIGHUP or SIGPIPE is the operator's stop: the unit stops at once and the spindle and outputs go off once the machine is read standing.")
  execute_process(COMMAND ${PROGRAM} ERROR_VARIABLE usage RESULT_VARIABLE code)
  set(usage_head "^usage: mivora-cli ")
  if(code EQUAL 2)
    set(code 0)
  endif()
else()
  message(FATAL_ERROR "no manual page for ${NAME}")
endif()
if(NOT code EQUAL 0 OR NOT usage MATCHES "${usage_head}")
  message(FATAL_ERROR "${PROGRAM}: no usage text (exit ${code})")
endif()

# roff: a backslash is written \e, a minus sign \-; a line must not start with . or '.
function(roff text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" text "\n${text}")
  string(SUBSTRING "${text}" 1 -1 text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The first line is the synopsis, the rest the options (string(REGEX) would anchor "^" at
# every match, so the line is cut by position).
string(FIND "${usage}" "\n" line_end)
string(SUBSTRING "${usage}" 0 ${line_end} synopsis)
string(REGEX REPLACE "${usage_head}" "" synopsis "${synopsis}")
math(EXPR line_end "${line_end} + 1")
string(SUBSTRING "${usage}" ${line_end} -1 options)
string(REGEX REPLACE "^\n+" "" options "${options}")
string(REGEX REPLACE "[ \n]+$" "" options "${options}")
roff("${synopsis}" synopsis)
roff("${options}" options)
roff("${description}" description)
roff("${summary}" summary)
string(TOUPPER "${NAME}" title)
roff("${title}" title)
roff("${NAME}" name)

get_filename_component(out_dir ${OUTPUT} DIRECTORY)
file(WRITE ${out_dir}/${NAME}.1 ".TH \"${title}\" \"1\" \"\" \"Mivora ${VERSION}\" \"Mivora\"
.SH NAME
${name} \\- ${summary}
.SH SYNOPSIS
.B ${name}
${synopsis}
.SH DESCRIPTION
${description}
.SH OPTIONS
.nf
${options}
.fi
.SH PROGRAM FOLDER
The station keeps its machine parameters (default.cfg), the G\\-code dialect (Gcode.gcfg),
its logs (Logs), help pages, styles and the links of its serial ports (ports/COM\\fIn\\fR)
in one program folder: the one given with \\-\\-program\\-dir, else \\fB$MIVORA_HOME\\fR,
else the executable's folder when it holds default.cfg and may be written (a portable
station), else \\fB$XDG_DATA_HOME/mivora\\fR (\\fI~/.local/share/mivora\\fR).
That folder is made at the first start from the shipped files in
\\fI/usr/share/mivora\\fR; files already there are never replaced. Until the machine's
settings are saved or imported once in the window's settings, the station neither
connects nor references the machine by itself, and mivora\\-cli does not move it.
.SH SERIAL PORTS
COM \\fIn\\fR is \\fIports/COMn\\fR of the program folder when that link exists, else
\\fI/dev/ttyUSB(n\\-1)\\fR. The user must be in the group \\fBdialout\\fR to open a serial
port: \\fBsudo usermod \\-aG dialout\\fR \\fIuser\\fR, then log in again.
The simulated unit is \\fI/usr/lib/mivora/kpxsim\\fR.
.SH ENVIRONMENT
.TP
.B MIVORA_HOME
The program folder, unless \\-\\-program\\-dir is given.
.TP
.B XDG_DATA_HOME
Where the operator's own program folder is made (default \\fI~/.local/share\\fR).
.SH SEE ALSO
.BR mivora (1),
.BR mivora\\-cli (1)
")
execute_process(COMMAND gzip -9nf ${out_dir}/${NAME}.1 RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT EXISTS ${OUTPUT})
  message(FATAL_ERROR "${OUTPUT}: gzip failed")
endif()
