@echo off
rem Wi-Fi driver update by hand that keeps the user's wireless profiles.
rem Run it as administrator from the folder that holds corvane.exe, devcon.exe and driver\.
rem Its exit code: 0 all done, 1 the profiles could not all be saved (the driver is left as it
rem is; on Windows XP the profiles already saved wait in the registry for the next run), 2 the
rem driver is updated but not every profile came back (see corvane.log).
setlocal EnableExtensions EnableDelayedExpansion

rem ---- Change these two lines for your adapter and your driver package ----
set "HWID=USB\VID_AAAA&PID_BBBB"
set "DRIVER_INF=%~dp0driver\netexample.inf"

rem The hardware ID holds "&", which cmd would take for a command separator: it is always used
rem as !HWID! (expanded after the line is read), never as %HWID%.

rem Where netsh saves the profiles on Windows Vista and later.
if not exist "%~dp0ProfileBackup" mkdir "%~dp0ProfileBackup"

rem 1. Save the profiles: 0 saved, 1 to 3 nothing to save, 4 and up not all saved.
"%~dp0corvane.exe" /b /status /log !HWID!
set SAVED=!errorlevel!
echo corvane /b: !SAVED!
if !SAVED! geq 4 (
  rem On Windows XP some profiles may already have moved into the registry's saved set: they are
  rem not on the adapter until a restore, which this script's next run or "corvane.exe /r" does.
  echo Not every profile could be saved; the driver is left as it is. See "%~dp0corvane.log".
  echo Profiles already saved are kept: run this again, or "corvane.exe /r !HWID!" to put them back now.
  exit /b 1
)

rem 2. Remove the adapter and install the new driver.
"%~dp0devcon.exe" remove "!HWID!*"
"%~dp0devcon.exe" update "!DRIVER_INF!" "!HWID!"

rem 3. Put the profiles back once the adapter is there again (corvane waits up to 91 s).
"%~dp0corvane.exe" /r /status /log !HWID!
set RESTORED=!errorlevel!
echo corvane /r: !RESTORED!
if !RESTORED! equ 5 echo The adapter did not come back in time; restart and run "corvane.exe /r !HWID!".
if !RESTORED! geq 4 exit /b 2
exit /b 0
