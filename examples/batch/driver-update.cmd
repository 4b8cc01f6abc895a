@echo off
rem Wi-Fi driver update by hand that keeps the user's wireless profiles.
rem Run it as administrator from the folder that holds corvane.exe, devcon.exe and driver\.
rem Its exit code:
rem   0  all done;
rem   1  the driver is left as it is: the backup did not say "saved" or "nothing to save" (the
rem      line "corvane /b: N" gives its status), or the tools could not be put in place. On
rem      Windows XP profiles already saved wait in the registry for the next run;
rem   2  the driver is updated but not every profile came back (see corvane.log);
rem   3010  the driver is updated and a restart finishes the job: devcon asked for one, or the
rem      profiles come back at an administrator's next logon (a RunOnce entry runs the restore),
rem      or run the line it shows.
setlocal EnableExtensions EnableDelayedExpansion

rem ---- Change these lines for your adapter and your driver package ----
set "HWID=USB\VID_AAAA&PID_BBBB"
set "DRIVER_INF=%~dp0driver\netexample.inf"
rem Where the tools run from and the profiles are kept: a folder that outlasts this script and that
rem only administrators and the system can write to (Program Files is such a folder). Never run
rem corvane.exe from a temporary or download folder: the profiles are saved beside it, and another
rem user could put a program of their own there.
set "TOOLS=%ProgramFiles%\Example Wi-Fi driver"
set "RUNONCE=HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce"
set "REG=%SystemRoot%\System32\reg.exe"

rem The hardware ID holds "&", which cmd would take for a command separator: it is always used
rem as !HWID! (expanded after the line is read), never as %HWID%.

if not exist "!TOOLS!\ProfileBackup" mkdir "!TOOLS!\ProfileBackup"
copy /y "%~dp0corvane.exe" "!TOOLS!\corvane.exe" >nul
if errorlevel 1 goto :no_tools
copy /y "%~dp0devcon.exe" "!TOOLS!\devcon.exe" >nul
if errorlevel 1 goto :no_tools

rem 1. Save the profiles. /newer: on Windows 8 to 11 the profiles are saved too (without it the
rem    backup ends 3, "nothing saved on this Windows", and the update would lose them).
rem    Go on only on 0 (saved) or 1 to 3 (nothing to save). Anything else stops before the adapter
rem    is touched: 4 and up, a negative number (a crash: 0xC0000005 reads -1073741819) and 9009
rem    (corvane.exe could not be started). Compared as text, so no value slips through a range.
"!TOOLS!\corvane.exe" /b /newer /status /log !HWID!
set "SAVED=!errorlevel!"
echo corvane /b: !SAVED!
set GO=
for %%c in (0 1 2 3) do if "!SAVED!"=="%%c" set GO=1
if not defined GO (
  echo The backup ended with !SAVED!, not "saved" ^(0^) or "nothing to save" ^(1 to 3^): the adapter
  echo and its driver are left as they are. See "!TOOLS!\corvane.log".
  echo Profiles already saved are kept: run this again, or "!TOOLS!\corvane.exe" /r /newer !HWID!
  exit /b 1
)

rem 2. Until a restore has ended well, one runs at an administrator's next logon: a restart the
rem    driver asks for, an adapter that comes back late or a script stopped halfway loses nothing.
"!REG!" add "!RUNONCE!" /v "Example Wi-Fi profiles" /t REG_SZ /d "\"!TOOLS!\corvane.exe\" /r /newer /status /log !HWID!" /f >nul
if errorlevel 1 echo The restore after a restart could not be arranged; if one is needed, run "!TOOLS!\corvane.exe" /r /newer !HWID!

rem 3. Remove the adapter and install the new driver. devcon ends with 1 when a restart is needed.
"!TOOLS!\devcon.exe" remove "!HWID!*"
"!TOOLS!\devcon.exe" update "!DRIVER_INF!" "!HWID!"
set "INSTALLED=!errorlevel!"
echo devcon update: !INSTALLED!

rem 4. Put the profiles back once the adapter is there again (corvane waits up to 91 s).
"!TOOLS!\corvane.exe" /r /newer /status /log !HWID!
set "RESTORED=!errorlevel!"
echo corvane /r: !RESTORED!
set DONE=
for %%c in (0 1 2 3) do if "!RESTORED!"=="%%c" set DONE=1
if defined DONE (
  "!REG!" delete "!RUNONCE!" /v "Example Wi-Fi profiles" /f >nul 2>&1
  if "!INSTALLED!"=="1" (
    echo The profiles are back; the driver asks for a restart.
    exit /b 3010
  )
  exit /b 0
)
if "!RESTORED!"=="5" (
  echo The adapter did not come back in time: after a restart, an administrator's logon puts the
  echo profiles back ^(or run "!TOOLS!\corvane.exe" /r /newer !HWID!^).
  exit /b 3010
)
echo The restore ended with !RESTORED!: not every profile came back. See "!TOOLS!\corvane.log".
exit /b 2

:no_tools
echo The tools could not be copied to "!TOOLS!" ^(run this as administrator^): the driver is left as it is.
exit /b 1
